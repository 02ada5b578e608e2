// The token codes the lexer hands to the parser; 0 and the negative codes are
// the lexer's own (no keyword, end of input).
#pragma once

namespace scorecomp {

enum Token : int {
    // Keywords.
    TOK_END = 1,
    TOK_VCO,
    TOK_TIE,
    TOK_REST,
    TOK_KEY,
    TOK_SIG,
    TOK_FINAL,
    TOK_PATCH,
    TOK_PARAM,
    TOK_CCONT,
    TOK_BEND,
    TOK_POFF,
    TOK_METRO,
    TOK_CPARAM,
    TOK_DXPARAM,
    TOK_DXCPARAM,
    TOK_NOTE,
    TOK_NOTED,
    TOK_KAT,
    TOK_CAT,
    TOK_CHAN,
    // Values: each carries a number.
    TOK_DECIMAL,
    TOK_HEX,
    TOK_PITCH,
    TOK_DURATION,
    // The rest.
    TOK_EOL,
    TOK_COMMA,
    TOK_NAME,
    TOK_STRING,
    kTokenCount
};

}  // namespace scorecomp
