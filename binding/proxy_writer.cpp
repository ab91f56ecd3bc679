// The proxy module's methods, written from the function table's rows.
#include "binding/proxy_writer.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace binding {
namespace {

// Counted in characters without the newline. Wrapped breaks only between items, so a single long
// item can still pass the limit, and docstring lines are copied at whatever length they have.
constexpr std::size_t kLineLimit = 99;
constexpr const char *kMethodIndent = "    ";
constexpr const char *kBodyIndent = "        ";

// One entry of a row's parameter text: "style=_SOLID" gives the name style and the marker _SOLID.
// The marker is pasted into the proxy's code, so it must be a name that resolves there.
struct Parameter {
  std::string name;
  std::string omittedMarker;  // empty: the parameter is always passed
};

// Splits only at a comma followed by a space; other spacing stays part of the names. Empty text
// gives no parameters. `function` serves the error message alone.
std::vector<Parameter> ParseParameters(const char *function, std::string_view text) {
  std::vector<Parameter> parameters;
  while (!text.empty()) {
    const std::size_t comma = text.find(", ");
    const std::string_view item = text.substr(0, comma);
    const std::size_t equals = item.find('=');
    parameters.push_back(
        {std::string(item.substr(0, equals)),
         equals == std::string_view::npos ? "" : std::string(item.substr(equals + 1))});
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 2);
  }
  // Method writes just two call forms, with and without the last argument, so a marker further
  // left would have no call to match. Testing i + 1 keeps an empty list from underflowing.
  for (std::size_t i = 0; i + 1 < parameters.size(); ++i) {
    if (!parameters[i].omittedMarker.empty())
      throw std::invalid_argument(std::string(function) +
                                  ": only the last parameter may be left out");
  }
  return parameters;
}

// prefix, then the items separated by ", " and closed by suffix; a line that
// would grow past the limit goes on under the first item.
std::string Wrapped(const std::string &prefix, const std::vector<std::string> &items,
                    const std::string &suffix) {
  std::string text = prefix;
  std::size_t lineStart = 0;
  const std::string indent(prefix.size(), ' ');
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string piece = items[i] + (i + 1 < items.size() ? "," : suffix);
    const bool first = i == 0;
    // The 1 counts the space before the piece. For DrawBrushCursor the prefix takes 24 columns and
    // the line reaches 94 with "shape,"; " flags," would make 101, so flags starts the next line
    // after 24 spaces.
    if (!first && text.size() - lineStart + 1 + piece.size() > kLineLimit) {
      text += "\n";
      lineStart = text.size();
      text += indent + piece;
    } else {
      text += (first ? "" : " ") + piece;
    }
  }
  return text + "\n";
}

// The text goes in unescaped, so a doc must not hold triple quotes or backslashes that Python
// would read as its own.
std::string Docstring(std::string_view doc) {
  std::string text = std::string(kBodyIndent) + "\"\"\"";
  const std::size_t end = doc.find('\n');
  if (end == std::string_view::npos) return text + std::string(doc) + "\"\"\"\n";
  text += std::string(doc.substr(0, end)) + "\n";
  for (std::string_view rest = doc.substr(end + 1);;) {
    const std::size_t next = rest.find('\n');
    const std::string_view line = rest.substr(0, next);
    if (!line.empty()) text += std::string(kBodyIndent) + std::string(line);
    text += "\n";
    if (next == std::string_view::npos) break;
    rest = rest.substr(next + 1);
  }
  return text + kBodyIndent + "\"\"\"\n";
}

std::string ForwardingCall(const std::string &indent, const std::string &function,
                           const std::vector<Parameter> &parameters, std::size_t passed) {
  std::vector<std::string> arguments{"self"};
  for (std::size_t i = 0; i < passed; ++i) arguments.push_back(parameters[i].name);
  return Wrapped(indent + "return _" + function + "(", arguments, ")");
}

// Needs a row with non-null parameters, which MethodsOf checks. The + 1 drops the underscore too:
// with the class name Scrivant, length 8, "Scrivant_DrawArrow" becomes DrawArrow.
std::string Method(const FunctionRow &row, std::size_t classNameLength) {
  const std::string function = row.method.ml_name;
  const std::vector<Parameter> parameters = ParseParameters(row.method.ml_name, row.parameters);
  std::vector<std::string> signature{"self"};
  for (const Parameter &parameter : parameters) {
    signature.push_back(parameter.omittedMarker.empty()
                            ? parameter.name
                            : parameter.name + "=" + parameter.omittedMarker);
  }
  std::string text = "\n" + Wrapped(std::string(kMethodIndent) + "def " +
                                        function.substr(classNameLength + 1) + "(",
                                    signature, "):");
  text += Docstring(row.doc != nullptr ? row.doc : "");
  // When the caller leaves the last argument out, the shorter form is called and the native side
  // supplies its default: DrawEllipse without a style forwards self and five ints, and draws with
  // style 1.
  if (!parameters.empty() && !parameters.back().omittedMarker.empty()) {
    const Parameter &last = parameters.back();
    text += std::string(kBodyIndent) + "if " + last.name + " is " + last.omittedMarker + ":\n";
    text += ForwardingCall(std::string(kBodyIndent) + "    ", function, parameters,
                           parameters.size() - 1);
  }
  return text + ForwardingCall(kBodyIndent, function, parameters, parameters.size());
}

std::string MethodsOf(std::string_view className, const FunctionRow *rows) {
  std::string text;
  for (const FunctionRow *row = rows; row->method.ml_name != nullptr; ++row) {
    const std::string_view name = row->method.ml_name;
    // The length test comes before the index, which needs a character after the class name. The
    // underscore keeps a class whose name merely begins another's from taking that one's rows.
    if (row->parameters == nullptr || name.size() <= className.size() ||
        name.substr(0, className.size()) != className || name[className.size()] != '_')
      continue;
    text += Method(*row, className.size());
  }
  return text;
}

}  // namespace

std::string WriteProxy(std::string_view proxyTemplate, const FunctionRow *rows) {
  static constexpr std::string_view kOpen = "@methods ";
  std::string text;
  while (!proxyTemplate.empty()) {
    const std::size_t end = proxyTemplate.find('\n');
    const std::string_view line = proxyTemplate.substr(0, end);
    const bool last = end == std::string_view::npos;
    // The match starts at the first column and needs the closing '@'. A matched line goes together
    // with its newline, since each method brings its own line ends; other lines are copied, and a
    // missing final newline stays missing.
    if (line.substr(0, kOpen.size()) == kOpen && line.size() > kOpen.size() && line.back() == '@') {
      text += MethodsOf(line.substr(kOpen.size(), line.size() - kOpen.size() - 1), rows);
    } else {
      text += std::string(line) + (last ? "" : "\n");
    }
    proxyTemplate = last ? std::string_view() : proxyTemplate.substr(end + 1);
  }
  return text;
}

}  // namespace binding
