#pragma once
// Reading records straight from JSON text, without a tree: simdjson's on-demand reader walks
// the text once, in document order, and each value is read where it stands. A value that a
// reader does not take is still checked (skip_value), so a text is accepted only when all of
// it is valid JSON, as nlohmann's parser would accept it. A document nested too deep fails.
#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "model/read_error.h"

namespace kestrune::model {

using DocValue = simdjson::ondemand::value;

// Containers nest at most this deep, in documents and in trees read from text alike.
inline constexpr std::size_t max_document_depth = 128;

// Calls `read` with the root value of `text`, which must be an array or an object; false when
// the text is not one whole document of JSON or `read` returned false. Iterates with a
// parser and buffer kept for the calling thread, so `read` must not call it again.
bool visit_document(std::string_view text, const std::function<bool(DocValue&)>& read);

// The number a value holds, by nlohmann's kinds: a token with '.', 'e' or 'E' is a float, a
// negative integer signed, any other integer unsigned, and an integer beyond 64 bits a float.
// A number beyond a double's range gives nothing.
struct DocNumber {
  enum class Kind { Signed, Unsigned, Float } kind;
  std::int64_t signed_value = 0;
  std::uint64_t unsigned_value = 0;
  double float_value = 0.0;

  double as_double() const;
};

enum class DocKind { Null, Boolean, Number, String, Array, Object, Invalid };

// A value's kind; for a document, the kind of its root.
DocKind kind_of(DocValue& value);
DocKind kind_of(simdjson::ondemand::document& document);
std::optional<DocNumber> read_number(DocValue& value);
// The same from a value's raw token (blanks after it allowed).
std::optional<DocNumber> read_number_token(std::string_view raw_token);
std::optional<std::string_view> read_string(DocValue& value);
// True when the value is null (and takes it).
bool take_null(DocValue& value);

// Checks the value whole without keeping it; `depth` containers enclose it.
bool skip_value(DocValue& value, std::size_t depth);
// The value as nlohmann's tree builds it (a repeated key keeps its last value).
std::optional<nlohmann::json> to_tree(DocValue& value, std::size_t depth);

// The value as the error texts name it (see describe_value); takes the value.
std::string describe_doc_value(DocValue& value);
ReadError invalid_type(DocValue& found, std::string_view expected);

}  // namespace kestrune::model
