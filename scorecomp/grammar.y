/* The score grammar. Its actions drive the compiler: after a voice's first
   line the track header is written, after every statement the value nodes
   are renewed, and each statement's operation runs when its line is reduced.
   The token codes declared here are the lexer's too. */

%require "3.6"
%expect 0
%define api.pure full
%define api.prefix {score}
%define api.token.prefix {TOK_}
%define api.value.type {scorecomp::ParseValue}
/* Only a state whose one action is a reduction reduces without a token; every
   other state reads its token first and reduces only on a token it accepts. */
%define lr.default-reduction consistent
%param {scorecomp::Compilation& c}

%code requires {
#include <cstdint>

namespace scorecomp {
struct Compilation;

// A node number (of value, pitchPart, durationPart, velocityPart) or a plain
// number (of number); zero until a rule sets it, so a token's value
// and an empty rule's are 0.
struct ParseValue {
    std::int16_t v = 0;
};
}  // namespace scorecomp
}

%code {
#include "scorecomp/output.hpp"
#include "scorecomp/parser.hpp"

/* Both stacks hold 150 entries; a push beyond them is a syntax error. */
#define YYINITDEPTH 151
#define YYMAXDEPTH 151

static int scorelex(SCORESTYPE* value, scorecomp::Compilation& c);
static std::int16_t tokenLeaf(scorecomp::Compilation& c);
static void scoreerror(scorecomp::Compilation& c, const char* message);
}

%token END 257 VCO 258 TIE 259 REST 260 KEY 261 SIG 262 FINAL 263 PATCH 264
%token PARAM 265 CCONT 266 BEND 267 POFF 268 METRO 269
%token DECIMAL 270 HEX 271 PITCH 272 DURATION 273 EOL 275
%token CPARAM 276 DXPARAM 277 DXCPARAM 278 NOTE 279 NOTED 280
%token COMMA 281 NAME 282 STRING 283
%token KAT 284 CAT 285 CHAN 286

%%

score:
    voiceList                           {
                                            scorecomp::writeMaps(c.build.song, c.build.scale);
                                            scorecomp::writeEnd();
                                        }
    ;
voiceList:
    %empty
  | voiceList voice
    ;
/* The voice's first line: its track header is written once the next line is read. */
voiceHead:
    VCO voiceName lineEnd               { scorecomp::startTrack(c.build, $voiceName.v != 0); }
    ;
voice:
    voiceHead statementList endWord lineEnd
                                        { scorecomp::endTrack(c.build); }
    ;
voiceName:
    %empty                              { $$.v = 0; }
  | NAME                                { $$.v = 1; }
  | nameKeyword                         {
                                            scorecomp::pushName(c.lex, scorecomp::tokenText(c.lex));
                                            $$.v = 1;
                                        }
    ;
/* Keywords that came after names were free: they still name a voice. */
nameKeyword:
    KAT
  | CAT
  | CHAN
    ;
endWord:
    END
    ;
/* The value nodes are renewed after every statement, so each starts with none. */
statementList:
    %empty
  | statementList statement             { scorecomp::resetNodes(c.build); }
    ;
/* A note runs once its line end is reduced, that is after the next line was read. */
statement:
    pitchPart durationPart velocityPart { scorecomp::addNote(c.build, $1.v, $2.v, $3.v); }
  | restStatement lineEnd
  | tieStatement lineEnd
  | sigStatement lineEnd
  | keyStatement lineEnd
  | finalStatement lineEnd
  | patchStatement lineEnd
  | metroStatement lineEnd
  | paramStatement lineEnd
  | ccontStatement lineEnd
  | bendStatement lineEnd
  | poffStatement lineEnd
  | cparamStatement lineEnd
  | dxparamStatement lineEnd
  | dxcparamStatement lineEnd
  | katStatement lineEnd
  | catStatement lineEnd
  | chanStatement lineEnd
    ;
/* A value is one token: each alternative makes its leaf at once, so that a
   value costs the parser a single reduction. */
value:
    DECIMAL                             { $$.v = tokenLeaf(c); }
  | HEX                                 { $$.v = tokenLeaf(c); }
  | PITCH                               { $$.v = tokenLeaf(c); }
  | DURATION                            { $$.v = tokenLeaf(c); }
    ;
patchStatement:
    PATCH value                         { scorecomp::addPatch(c.build, $2.v); }
    ;
paramStatement:
    PARAM value value
    ;
cparamStatement:
    CPARAM value value value
    ;
dxparamStatement:
    DXPARAM value value value value
    ;
dxcparamStatement:
    DXCPARAM value value value value value
    ;
ccontStatement:
    CCONT value value value             { scorecomp::addController(c.build, $2.v, $3.v, $4.v); }
    ;
bendStatement:
    BEND value value                    { scorecomp::addBend(c.build, $2.v, $3.v); }
    ;
katStatement:
    KAT value value value               { scorecomp::addKeyPressure(c.build, $2.v, $3.v, $4.v); }
    ;
catStatement:
    CAT value value                     { scorecomp::addChannelPressure(c.build, $2.v, $3.v); }
    ;
chanStatement:
    CHAN value                          { scorecomp::setChannel(c.build, $2.v); }
    ;
poffStatement:
    POFF number                         { c.build.poff = $2.v; }
    ;
finalStatement:
    FINAL
    ;
pitchPart:
    value
  | NOTE value                          { $$.v = $2.v; }
  | NOTED value                         { $$.v = $2.v; }
    ;
restStatement:
    REST value                          { scorecomp::addRest(c.build, $2.v); }
    ;
tieStatement:
    TIE value                           { scorecomp::addTie(c.build, $2.v); }
    ;
sigStatement:
    SIG number number                   { scorecomp::addMeter(c.build, $2.v, $3.v); }
    ;
keyStatement:
    KEY PITCH                           { scorecomp::setKeyFromText(c.build, scorecomp::tokenText(c.lex)); }
    ;
metroStatement:
    METRO value                         { scorecomp::addTempo(c.build, $2.v); }
    ;
durationPart:
    value
  | value COMMA value                   { $$.v = scorecomp::newPair(c.build, $1.v, $3.v); }
    ;
velocityPart:
    value lineEnd
  | lineEnd                             { $$.v = scorecomp::newLeaf(c.build, c.build.defaultVelocity); }
    ;
number:
    DECIMAL                             { $$.v = scorecomp::tokenValue(c.lex); }
  | HEX                                 { $$.v = scorecomp::tokenValue(c.lex); }
    ;
lineEnd:
    EOL                                 { scorecomp::readLine(c.lex); }
    ;

%%

static int scorelex(SCORESTYPE* value, scorecomp::Compilation& c)
{
    value->v = 0;
    int token = scorecomp::scanToken(c.lex);
    return token == scorecomp::kEndOfInput ? TOK_YYEOF : token;
}

/* The leaf of the value token just shifted. */
static std::int16_t tokenLeaf(scorecomp::Compilation& c)
{
    return scorecomp::newLeaf(c.build, scorecomp::tokenValue(c.lex));
}

/* A syntax error, or a stack that would grow beyond its entries. */
static void scoreerror(scorecomp::Compilation& c, const char*)
{
    scorecomp::reportSyntaxError(c.lex);
}

namespace scorecomp {

int parse(Compilation& c)
{
    return scoreparse(c);
}

}  // namespace scorecomp
