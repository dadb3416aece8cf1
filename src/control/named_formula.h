// Formulas written with variable names: the check that compiles them and their evaluation.
#pragma once

#include <string>

#include "model/expression_record.h"
#include "model/format_settings.h"
#include "model/var_lookup.h"

namespace velmora {

// Compiles expr.source against the variables: sets compiled, the reference tables, the count and
// valid, and returns "Проверка OK!", "Нет выражения" (nothing changed), "Не найдены переменные: "
// followed by each unknown name and ", ", "Недопустимый символ «Ё» в позиции N" for the first character
// outside ASCII (N counts characters from 1), or a refusal when there are more than 100 references.
// format gives the decimal mark written into numbers of the compiled text.
std::string CheckExpression(TExpression& expr, const VarLookup& vars,
                            const FormatSettings& format = DefaultFormat());

// The formula's value with every referenced variable's CorrValue; 0 when the record is not
// valid or the evaluation fails.
double ExpressionValue(const TExpression& expr, const VarLookup& vars);

// The same with every referenced variable's SSvalue.
double ExpressionSteadyValue(const TExpression& expr, const VarLookup& vars);

// The same with 0 for every reference.
double ExpressionValueAtZero(const TExpression& expr);

// Forward-difference slope (step 0.0001) of ExpressionValue with respect to the CorrValue of
// variable number `variable`; 0 stands for the first reference's variable.
double ExpressionDerivative(const TExpression& expr, int variable, const VarLookup& vars);

// A variable value as it replaces a "$": "0" below 1e-8 in magnitude, otherwise up to 15
// significant digits with no negative exponent, and a negative value in parentheses.
void AppendSubstitutedValue(std::string& out, double value);

}  // namespace velmora
