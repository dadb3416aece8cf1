// The link dialog "Связь по интерфейсу": one existing link edited on its OPC page or its page of
// links between processors, the direction arrow, and "Применить" with its audit entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history/audit_log.h"
#include "model/application_record.h"
#include "model/outcome.h"
#include "views/roles.h"

namespace velmora::views {

// The attribute keys offered, in order; any other key may be typed.
const std::vector<std::string>& LinkAttributeItems();
// "передать значение в ОРС-тэг" while the write arrow is shown, else "читать значение из ОРС-тэга".
std::string_view DirectionLabel(bool write);

struct LinkDialog {
  std::uint64_t processor = 0;
  int link = 0;          // 1-based link number
  int page = 0;          // 0 "OPC-интерфейс", 1 "Между процессорами"
  std::vector<std::string> variables;  // the processor's variables as name + "(" + role + ")"
  std::vector<std::string> servers;    // the servers' alias texts
  std::vector<std::string> processors; // the application's processors by name
  // OPC page
  int variable = -1;  // ComboBox1
  int server = -1;    // ComboBox2
  std::string tag;    // Edit1
  bool write = false; // the write arrow is shown
  std::string attr = "Value";  // ComboBox4
  // Processor page
  int sourceProcessor = -1;                   // ComboBox3
  std::vector<std::string> sourceVariables;   // ComboBox7
  int sourceVariable = -1;
  int receiving = -1;                         // ComboBox5
  std::string procAttr = "Value";             // ComboBox6
  std::vector<FieldText> fields;  // the five captions with their texts when the dialog opened
};

// Opens the dialog on link `link` of the processor (Administrator only; callers check).
LinkDialog OpenLinkDialog(const TApp& app, const TProcessor& proc, int link);
// A click on the arrow: the other direction.
void SwapDirection(LinkDialog& dialog);
// Another source processor: its variables, none chosen.
void ChooseSourceProcessor(const TApp& app, LinkDialog& dialog, int index);
// The five field texts of the dialog's current state.
std::vector<std::string> LinkFieldTexts(const LinkDialog& dialog);

// "Применить": checks the choice and the attribute key, stores the link and records the changed
// fields ("Связь " + variable text). The caller then refreshes the link list and reconnects OPC.
// A refusal's text is the warning the dialog stays open with.
Outcome ApplyLinkDialog(const TApp& app, TProcessor& proc, const LinkDialog& dialog, Role role,
                        TUserLog* log);

}  // namespace velmora::views
