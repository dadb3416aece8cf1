// The processor watchdog dialog "Сторож процессора" and the MV watchdog dialog: their fields and
// "Применить" with the audit entry of the changed fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/audit_log.h"
#include "model/application_record.h"
#include "model/outcome.h"
#include "views/roles.h"

namespace velmora::views {

struct ProcessorWatchdogDialog {
  std::uint64_t processor = 0;
  std::vector<std::string> servers;  // "Источник": every server definition's name
  int server = -1;                   // WDServerID - 1
  std::string isAliveTag;            // "Тэг IsAlive (на запись)"
  std::string itIsAliveTag;          // "Тэг ItIsAlive(на чтение)"
  std::string aliveTime;             // "Active Time Limit" (мин)
  std::vector<FieldText> fields;     // the texts when the dialog opened
};

ProcessorWatchdogDialog OpenProcessorWatchdog(const TProcessor& proc);

// Whether a text reads as a real number: an optional sign, digits with "," or "." as the decimal
// mark, an optional exponent; blanks around it are allowed.
bool IsRealText(std::string_view text);

// "Применить": the time limit must be a number, else nothing at all is stored and the message says
// why. Stores WDServerID, both tags (up to 255 characters) and AliveTime and records the changed
// fields among "WDServerID", "Тэг IsAliveTag", "Тэг ItIsAliveTag", "AliveTime" ("WD"). The caller
// then reconnects OPC.
Outcome ApplyProcessorWatchdog(const TApp& app, TProcessor& proc, const ProcessorWatchdogDialog& d, Role role,
                               TUserLog* log);

// The MV watchdog dialog of watchdog link `link` (1-based).
struct MVWatchdogDialog {
  std::uint64_t processor = 0;
  int link = 0;                        // TMVIdList.WDNum
  std::vector<std::string> servers;    // "Сервер"
  int server = -1;
  std::vector<std::string> mvNames;    // "Переменная": the processor's MVs in variable order
  std::vector<int> mvIds;              // TMVIdList: their variable numbers
  std::vector<std::int32_t> mvOrders;  // and their Orders, to find them again
  int mv = -1;
  std::string tag;         // "Адрес тэга статуса (чтение)"
  std::string tagReqMode;  // "Адрес тэга запроса на включение (запись)"
  int action = -1;         // "Действие"
  std::vector<FieldText> fields;
};

// "игнорировать", "отключить MV", "отключить контроллер".
const std::vector<std::string>& WatchdogActionItems();

MVWatchdogDialog OpenMVWatchdog(const TProcessor& proc, int link);

// "Применить": an MV must be chosen (found again by its Order); stores the server, the MV, both tags
// and the action and records the changed fields among "Сервер", "Переменная", "Тэг статуса(чтение)",
// "Тэг статуса(запись)", "Действие" for "WDMV " + the MV's name.
Outcome ApplyMVWatchdog(const TApp& app, TProcessor& proc, const MVWatchdogDialog& d, Role role,
                        TUserLog* log);

}  // namespace velmora::views
