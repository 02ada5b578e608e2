// The score parser: an LALR(1) parser whose reductions call the statement
// operations and the output. It reads a token only when its state needs one,
// so that a reduction sees the token just shifted and the line just read.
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
