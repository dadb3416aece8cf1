// The attribute catalogue of a variable: 98 rows of key, caption, default, type, access and role class.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velmora {

// One catalogue row. Type: "s" text, "i" integer, "r" real, "b" boolean, "c" coded value, "h" real not
// offered for trends, "ar" array of reals. Access: 'a' editable, 'r' read-only, 'h' hidden.
// Role class: 0 MV, 1 CV, 2 DV, 3 CV+MV, 4 CV+DV, 5 MV+DV, 6 every role.
struct CatalogueRow {
  std::string_view Key;
  std::string_view Caption;
  std::string_view Default;
  std::string_view Type;
  char Access;
  int RoleClass;
};

inline constexpr int kCatalogueRows = 98;

// The rows in the order a variable is written to the project file; row 1 at index 0.
const std::array<CatalogueRow, kCatalogueRows>& Catalogue();

// Row by number 1 to 98; nullptr outside that range.
const CatalogueRow* CatalogueRowAt(int number);

// Row by key, compared without regard to ASCII case; nullptr for an unknown key.
const CatalogueRow* FindCatalogueRow(std::string_view key);

// Number 1 to 98 of the row with that key (any case); 0 for an unknown key.
int CatalogueRowNumber(std::string_view key);

// Whether a role's property panel admits a role class: CV 1, 3, 4, 6; MV 0, 3, 5, 6; DV 2, 4, 5, 6;
// POV (and any unknown role) only 6.
bool RoleAdmitsClass(uint8_t role, int roleClass);

// Whether a variable's property panel shows the row: access 'a' or 'r' and a class its role admits.
bool PanelShowsRow(const CatalogueRow& row, uint8_t role);

// Whether a trend chooser offers the row for a variable of that role: type "r", "i" or "c", access 'a'
// or 'r', and for CV, MV and DV a class the role admits; a POV is offered every such row.
bool TrendOffersRow(const CatalogueRow& row, uint8_t role);

}  // namespace velmora
