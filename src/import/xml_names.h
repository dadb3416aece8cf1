// Small helpers for walking the XML parts of a workbook whatever namespace prefix they use.
#pragma once

#include <cstring>
#include <pugixml.hpp>
#include <string_view>

namespace velmora {

// The name without its namespace prefix ("x:row" -> "row").
inline std::string_view LocalName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? std::string_view(colon + 1) : std::string_view(name);
}

inline bool Is(const pugi::xml_node& node, std::string_view local) {
  return node.type() == pugi::node_element && LocalName(node.name()) == local;
}

// The first child element of that local name (an empty node when there is none).
inline pugi::xml_node Child(const pugi::xml_node& node, std::string_view local) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (Is(c, local)) return c;
  return {};
}

// The attribute of that local name (so "r:id" is found as "id").
inline pugi::xml_attribute Attr(const pugi::xml_node& node, std::string_view local) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    if (LocalName(a.name()) == local) return a;
  return {};
}

// Parse options for the workbook's parts: entities decoded, text kept inside its element.
inline constexpr unsigned kXmlParse = pugi::parse_default | pugi::parse_embed_pcdata;

}  // namespace velmora
