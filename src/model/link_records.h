// Tag links, links between processors and MV watchdog links of a processor.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// A link between a variable attribute and an OPC tag or another processor's variable.
struct TVarLink {
  int32_t VarID = 0;
  int32_t VarOrder = 0;
  int32_t ServerID = 0;  // server entry (directions 0, 1) or source processor Order (direction 2)
  std::string Tag;       // up to 255 characters
  uint8_t LinkDir = 1;  // 0 write to tag, 1 read from tag, 2 read from another processor
  uint8_t LinkHealth = 0;
  int32_t InputVarID = 0;
  int32_t InputVarOrder = 0;
  std::string InputAttr = "Value";  // up to 30 characters
  std::string Attr = "Value";       // up to 30 characters
  std::string ReadText = "-";       // run time only
  std::string WrittenText = "-";    // run time only
};

// An MV watchdog link: a status tag read and a request tag written for one MV.
struct TWDLink {
  int32_t VarID = 0;
  int32_t VarOrder = 0;
  int32_t ServerID = 0;
  std::string Tag;         // status tag, read; up to 255 characters
  std::string TagReqMode;  // request tag, written; up to 255 characters
  uint8_t Action = 0;      // watchdog action code
  int32_t Value = 0;       // status read this cycle; consumed by every check
  int32_t PrevValue = 0;   // run time only
};

// An OPC server entry of a processor.
struct TServerEntry {
  std::string name;   // server name, up to 255 characters
  std::string alias;  // source name shown to the operator, up to 255 characters
};

}  // namespace velmora
