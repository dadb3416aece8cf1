// Economic functions (inferential measurements): one cycle's value, laboratory values, formula check.
#pragma once

#include <string>
#include <string_view>

#include "control/lab_ports.h"
#include "model/processor_record.h"

namespace velmora {

// The system's texts of a refused lab value.
inline constexpr std::string_view kLabOutOfLimitsText =
    "Введенное значение находится за установленными пределами!";
inline constexpr std::string_view kLabNotInArchiveText =
    "Предыдущее значение функции на данную дату и время в архиве не найдено!";

// One cycle of function ef of processor proc: the lab trigger of its output variable, the value
// (linear: c + sum of K * CorrValue, steady c + sum of K * SSvalue; expression: its value and
// steady value), then the output variable's CalcValue, ProcValue, CorrValue and SSvalue with the
// output's innovation added. Nothing happens without terms. A missing term variable counts 0; a
// missing output variable is not written. A non-finite value is refused before anything is
// written and NonFiniteResult is thrown.
void EvaluateEF(TProcessor& proc, TEF& ef, const LabPorts& ports);

enum class LabOutcome {
  Applied,       // innovation corrected, lab fields updated
  SameSample,    // the same date, time and value as the last accepted sample: nothing changed
  OutOfLimits,   // outside [LabLoLimit, LabHiLimit]: refused with kLabOutOfLimitsText
  NotInArchive,  // the archive has no value at that moment: refused with kLabNotInArchiveText
  NoOutput,      // the function has no output variable: nothing changed
};

struct LabResult {
  LabOutcome outcome = LabOutcome::NoOutput;
  std::string label;  // the console's lab label after an accepted sample: LabTime + " " + LabLastValue
};

// Applies a laboratory result taken at date + " " + time to the output variable of ef: the
// innovation moves by value minus the archived ProcValue of the output at that moment, cut to
// +-maxInnovationSize. A refusal goes to the message list when the output's LabMode is set and to
// a message box otherwise.
LabResult ApplyLabValue(TProcessor& proc, TEF& ef, std::string_view date, std::string_view time, double value,
                        const LabPorts& ports);

// The same with the value as the operator typed it: digits, a leading "-", "." or "," as decimal
// mark and an exponent after "E"; other characters are ignored, no digits is 0.
LabResult ApplyLabValue(TProcessor& proc, TEF& ef, std::string_view date, std::string_view time,
                        std::string_view value_text, const LabPorts& ports);

// Checks the function's formula against the processor's variables without showing the outcome;
// returns the check's text ("Проверка OK!", "Нет выражения", "Не найдены переменные: ...").
std::string CheckEFExpression(TProcessor& proc, TEF& ef);

// Rebuilds the numbers of the terms and of the output from their Orders, which are authoritative
// (0 when the variable is gone); a number whose Order is 0 gets its variable's Order.
void ReconcileEFReferences(const TProcessor& proc, TEF& ef);

}  // namespace velmora
