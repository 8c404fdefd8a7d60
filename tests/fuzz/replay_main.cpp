// Runs a fuzz target's entry point over stored inputs, for builds without libFuzzer (gcc, the
// sanitizer tree): `TARGET_replay CORPUS_FOLDER_OR_FILE...`. Each input is named on stderr
// before it runs, so a crash or a sanitizer report points at the file that caused it. Fails
// when there is nothing to run or the entry point returns what libFuzzer would refuse.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The files to run, in name order so that every run goes the same way.
std::vector<fs::path> Inputs(const fs::path& path) {
  if (!fs::is_directory(path)) return {path};
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(path))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

bool Run(const fs::path& file) {
  std::fprintf(stderr, "%s\n", file.c_str());
  std::error_code error;
  const auto size = fs::file_size(file, error);
  std::ifstream in(file, std::ios::binary);
  // An allocation of exactly the input's size, so that a read past it is caught under the
  // sanitizers.
  const auto data = std::make_unique<std::uint8_t[]>(error ? 0 : size);
  if (error || !in.read(reinterpret_cast<char*>(data.get()), static_cast<std::streamsize>(size))) {
    std::fprintf(stderr, "  cannot be read\n");
    return false;
  }
  // libFuzzer accepts 0 and, to keep an input out of the corpus, -1; anything else is an error.
  const int result = LLVMFuzzerTestOneInput(data.get(), size);
  if (result != 0 && result != -1) std::fprintf(stderr, "  returned %d (libFuzzer allows 0 or -1)\n", result);
  return result == 0 || result == -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t inputs = 0;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    for (const auto& file : Inputs(argv[i])) {
      ok = Run(file) && ok;
      ++inputs;
    }
  }
  std::printf("%zu inputs\n", inputs);
  if (inputs == 0) std::fprintf(stderr, "no inputs: name a corpus folder or files\n");
  return ok && inputs > 0 ? 0 : 1;
}
