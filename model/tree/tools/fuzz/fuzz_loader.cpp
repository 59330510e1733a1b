// libFuzzer target: the valuation-file reader and writer. Any text either
// fails to load with an error of the reader, or loads into a tree whose saved
// text is valid UTF-8, loads again and saves to exactly the same text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"
#include "platform/TextFile.h"
#include "platform/UserInteraction.h"

namespace {

std::unique_ptr<TORUSaveableObject> Load(const std::string& text) {
  TStringList lines;
  lines.SetText(text);
  return std::unique_ptr<TORUSaveableObject>(TORUObjectLoader::LoadObject(lines));
}

std::string Save(TORUSaveableObject* object) {
  TStringList lines;
  TORUObjectSaver::SaveObject(object, lines);
  return lines.Text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UserInteractionGuard ui;  // answers every question with Yes; messages of damaged files are expected
  std::unique_ptr<TORUSaveableObject> root;
  try {
    root = Load(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const Exception&) {
    return 0;
  }
  if (!root) std::abort();  // text never loads as nothing
  const std::string first = Save(root.get());
  if (!IsValidUtf8(first)) {
    std::fprintf(stderr, "the saved text is not valid UTF-8\n");
    std::abort();
  }
  std::unique_ptr<TORUSaveableObject> again;
  try {
    again = Load(first);
  } catch (const Exception&) {
    std::abort();  // the writer produced text the reader refuses
  }
  const std::string second = Save(again.get());
  if (second != first) {
    size_t at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
    const size_t from = first.rfind('\n', at) == std::string::npos ? 0 : first.rfind('\n', at);
    std::fprintf(stderr, "saves differ:\n--- first\n%s\n--- second\n%s\n", first.substr(from, 200).c_str(),
                 second.substr(from, 200).c_str());
    std::abort();
  }
  return 0;
}
