// scrivant-proxy-writer TEMPLATE OUTPUT: writes the proxy module Scrivant.py
// from its template and the rows of _Scrivant's function table.
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

#include "binding/proxy_writer.h"
#include "binding/scrivant_function_table.h"

// Exit status is 2 for wrong usage and 1 for a failed read, generation or write.
int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TEMPLATE OUTPUT\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream proxyTemplate;
  proxyTemplate << in.rdbuf();
  // A failed open sets the state of `in`; an empty template fails only the insertion into
  // proxyTemplate, so it passes here as an empty string.
  if (!in) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  try {
    // Built before the output is opened: if this throws, an existing output file is not truncated.
    const std::string proxy = binding::WriteProxy(proxyTemplate.str(), ScrivantFunctionRows());
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << proxy;
    // Closing flushes the buffered text, so the test below also catches a write that fails only
    // then.
    out.close();
    if (!out) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
      return 1;
    }
  } catch (const std::exception &error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
  return 0;
}
