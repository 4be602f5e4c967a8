// kestrune_embed: turns front-end files, the shell's scripts and the icon into C++ sources
// at build time (see Embed.cmake for the command line).
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/asset_table_source.h"
#include "tools/icon_source.h"
#include "tools/text_source.h"

namespace {

using kestrune::tools::SourceFile;

// Filled by parse_arguments; mode is argv[1] and is only checked later by generated_source, and
// root matters only to the assets mode.
struct Arguments {
  std::string mode;
  std::string output;
  std::string header;
  std::string function;
  std::filesystem::path root;
  std::vector<std::filesystem::path> inputs;
};

constexpr std::string_view usage =
    "usage: kestrune_embed assets|text|icon --output FILE --header HEADER --function NAME [--root DIR] INPUT...";

// Options may come in any order after the mode, and a repeated option keeps its last value. An
// option given last with no value falls through to the "--" check and is refused, and any other
// argument is an input path. For example, "text --output a.cpp --header a.h --function f x.js"
// gives one input, x.js. A run with no output, header, function or input gets the usage text.
std::expected<Arguments, std::string> parse_arguments(int argc, char** argv) {
  if (argc < 2) return std::unexpected(std::string(usage));
  Arguments arguments;
  arguments.mode = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool has_value = i + 1 < argc;
    if (argument == "--output" && has_value) {
      arguments.output = argv[++i];
    } else if (argument == "--header" && has_value) {
      arguments.header = argv[++i];
    } else if (argument == "--function" && has_value) {
      arguments.function = argv[++i];
    } else if (argument == "--root" && has_value) {
      arguments.root = argv[++i];
    } else if (argument.starts_with("--")) {
      return std::unexpected(std::string(usage));
    } else {
      arguments.inputs.emplace_back(argument);
    }
  }
  if (arguments.output.empty() || arguments.header.empty() || arguments.function.empty() || arguments.inputs.empty()) {
    return std::unexpected(std::string(usage));
  }
  return arguments;
}

// Reads in binary mode so CR LF pairs and NUL bytes reach the generators unchanged; a failed read
// shows as bad(), not as the end-of-file state the iterator copy always leaves.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot open " + path.string());
  std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::unexpected("cannot read " + path.string());
  return content;
}

std::expected<std::string, std::string> asset_table(const Arguments& arguments) {
  if (arguments.root.empty()) return std::unexpected(std::string("assets need --root"));
  std::vector<SourceFile> files;
  for (const auto& input : arguments.inputs) {
    auto content = read_file(input);
    if (!content) return std::unexpected(content.error());
    // Each asset's key is its path under root with forward slashes and a leading slash: root web
    // and input web/js/app.js give "/js/app.js". lexically_relative works on the path text alone,
    // so nothing is looked up on disk.
    files.push_back({"/" + input.lexically_relative(arguments.root).generic_string(), std::move(*content)});
  }
  return kestrune::tools::asset_table_source(files, arguments.header, arguments.function);
}

std::expected<std::string, std::string> single_input(const Arguments& arguments) {
  if (arguments.inputs.size() != 1) return std::unexpected(arguments.mode + " takes one input");
  return read_file(arguments.inputs.front());
}

// Assets reads every input, while text and icon read exactly one. Icon first decodes the ICO bytes
// to RGBA, and any failure message is passed back as the error.
std::expected<std::string, std::string> generated_source(const Arguments& arguments) {
  if (arguments.mode == "assets") return asset_table(arguments);
  if (arguments.mode != "text" && arguments.mode != "icon") return std::unexpected(std::string(usage));
  const auto content = single_input(arguments);
  if (!content) return content;
  if (arguments.mode == "text") return kestrune::tools::text_source(*content, arguments.header, arguments.function);
  const auto rgba =
      kestrune::tools::icon_rgba(std::span(reinterpret_cast<const std::uint8_t*>(content->data()), content->size()));
  if (!rgba) return std::unexpected(rgba.error());
  return kestrune::tools::icon_source(*rgba, arguments.header, arguments.function);
}

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = parse_arguments(argc, argv);
  // A parse failure is turned into the same expected type, so one branch below reports both kinds
  // of failure.
  const auto source = arguments ? generated_source(*arguments) : std::unexpected(arguments.error());
  if (!source) {
    std::fprintf(stderr, "kestrune_embed: %s\n", source.error().c_str());
    return 1;
  }
  // The file is opened only after the source was built, so a failed run never touches an existing
  // output; trunc replaces its older content.
  std::ofstream out(arguments->output, std::ios::binary | std::ios::trunc);
  out << *source;
  out.close();
  // Checked after close so that a failure while flushing is reported too.
  if (!out) {
    std::fprintf(stderr, "kestrune_embed: cannot write %s\n", arguments->output.c_str());
    return 1;
  }
  return 0;
}
