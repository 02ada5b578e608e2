// The score parser: a recursive-descent parser whose statements call the
// statement operations and the output. It reads a token only when it needs one
// to go on, so that an operation sees the token just read and the line just
// read, and a syntax error shows the first token that cannot go on.
#pragma once

#include "scorecomp/lexer.hpp"
#include "scorecomp/statements.hpp"

namespace scorecomp {

// One compilation: the lexer's state and the statement builder's, which
// reports through the lexer.
struct Compilation {
    LexState lex;
    Builder build{lex};
};

// Parses the whole input: 0 when it is accepted; a syntax error ends the
// program through reportSyntaxError.
int parse(Compilation& c);

}  // namespace scorecomp
