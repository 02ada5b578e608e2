// The score parser: an LALR(1) parser whose reductions call the statement
// operations and the output. It reads a token only when its state needs one,
// so that a reduction sees the token just shifted and the line just read.
#pragma once

namespace scorecomp {

// Parses the whole input: 0 when it is accepted; a syntax error ends the
// program through reportSyntaxError.
int parse();

}  // namespace scorecomp
