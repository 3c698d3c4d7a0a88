// Replays a fuzz target over stored inputs, so that CI runs every target under the sanitizers without
// clang's fuzzer runtime. Each argument is a file, a folder (every file in it), or a folder with a
// name ending ("folder/*.png"); inputs run in name order, each once. Fails when no input was found,
// so that a lost corpus does not pass unnoticed; a faulty input ends the run through the sanitizers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The files an argument names, sorted; false when it names nothing that exists.
bool CollectInputs(const std::string& arg, std::vector<fs::path>* out) {
  std::string folder = arg;
  std::string ending;
  const size_t star = arg.find("/*");
  if (star != std::string::npos) {
    folder = arg.substr(0, star);
    ending = arg.substr(star + 2);
  }
  std::error_code ec;
  if (star == std::string::npos && fs::is_regular_file(arg, ec)) {
    out->push_back(arg);
    return true;
  }
  if (!fs::is_directory(folder, ec)) return false;
  std::vector<fs::path> found;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    if (e.is_regular_file(ec) && EndsWith(e.path().filename().string(), ending)) found.push_back(e.path());
  }
  std::sort(found.begin(), found.end());
  out->insert(out->end(), found.begin(), found.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    if (!CollectInputs(argv[i], &inputs)) {
      std::fprintf(stderr, "fuzz replay: %s does not exist\n", argv[i]);
      return 1;
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "fuzz replay: no inputs\n");
    return 1;
  }
  for (const fs::path& path : inputs) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "fuzz replay: cannot read %s\n", path.c_str());
      return 1;
    }
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // As under the fuzzer, an empty input still comes with a valid pointer.
    static const uint8_t kNothing = 0;
    LLVMFuzzerTestOneInput(data.empty() ? &kNothing : data.data(), data.size());
  }
  std::printf("fuzz replay: %zu inputs\n", inputs.size());
  return 0;
}
