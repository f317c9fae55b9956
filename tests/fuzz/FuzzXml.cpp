// Feeds arbitrary bytes to the XML document builder and walks the whole tree it makes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::XmlDocument document;
  if (!document.Parse(std::string_view(reinterpret_cast<const char*>(data), size))) {
    if (document.ErrorText().empty() || document.Root()) __builtin_trap();  // a failure says why, keeps nothing
    return 0;
  }
  // Depth-first walk without recursion: down, else along, else up and along.
  size_t bytes = 0;
  const platform::XmlNode* node = document.FirstChild();
  while (node) {
    bytes += node->Name().size() + node->Value().size();
    for (int i = 0; i < node->AttributeCount(); ++i) {
      bytes += node->AttributeAt(i)->value.size();
      if (node->Attribute(node->AttributeAt(i)->name) == nullptr) __builtin_trap();
    }
    if (node->FirstChild()) {
      node = node->FirstChild();
      continue;
    }
    while (node && !node->NextSibling()) node = node->Parent();
    if (node) node = node->NextSibling();
  }
  if (bytes == SIZE_MAX) __builtin_trap();  // keeps every read above alive
  return 0;
}
