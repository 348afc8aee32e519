#include "paths/extended_name.h"

#include "paths/code_page_437_unicode.h"

namespace molven {

std::u16string extendedName(std::string_view canonicalName) {
  const bool unc = canonicalName.starts_with("\\\\");
  std::u16string name = unc ? u"\\\\?\\UNC" : u"\\\\?\\";
  if (unc) canonicalName.remove_prefix(1);  // the UNC root keeps one of its two separators
  for (const char byte : canonicalName)
    name.push_back(unicodeOf437(static_cast<unsigned char>(byte)));
  return name;
}

}  // namespace molven
