/* The score grammar. Its actions drive the compiler: after a voice's first
   line the track header is written, before every statement the value nodes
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

%code requires {
#include <cstdint>

namespace scorecomp {
// A node number or a plain number; zero until a rule sets it.
struct ParseValue {
    std::int16_t v = 0;
};
}  // namespace scorecomp
}

%code {
#include "scorecomp/lexer.hpp"
#include "scorecomp/output.hpp"
#include "scorecomp/parser.hpp"
#include "scorecomp/statements.hpp"

/* Both stacks hold 150 entries; a push beyond them is a syntax error. */
#define YYINITDEPTH 151
#define YYMAXDEPTH 151

namespace {
/* The nodes a note line fills in for its note rule. */
std::int16_t pitchNode = 0;
std::int16_t durationNode = 0;
std::int16_t velocityNode = 0;
}  // namespace

static int scorelex(SCORESTYPE* value);
static void scoreerror(const char* message);
}

%token END 257 VCO 258 TIE 259 REST 260 KEY 261 SIG 262 FINAL 263 PATCH 264
%token PARAM 265 CCONT 266 BEND 267 POFF 268 METRO 269
%token DECIMAL 270 HEX 271 PITCH 272 DURATION 273 EOL 275
%token CPARAM 276 DXPARAM 277 DXCPARAM 278 NOTE 279 NOTED 280
%token COMMA 281 NAME 282 STRING 283

%%

score:
    voiceList                           { scorecomp::writeEnd(); }
    ;
voiceList:
    %empty
  | voiceList voice
    ;
trackHeader:
    %empty                              { scorecomp::startTrack($-1.v != 0); }
    ;
voice:
    VCO voiceName lineEnd trackHeader statementList endWord lineEnd
                                        { scorecomp::endTrack(); }
    ;
voiceName:
    %empty                              { $$.v = 0; }
  | NAME                                { $$.v = 1; }
    ;
endWord:
    END
    ;
statementList:
    %empty
  | statementList statementMark statement
    ;
statementMark:
    %empty                              { scorecomp::resetNodes(); }
    ;
statement:
    noteStatement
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
    ;
value:
    term                                { $$ = $1; }
    ;
term:
    primary                             { $$.v = scorecomp::newLeaf($1.v); }
    ;
patchStatement:
    PATCH value                         { scorecomp::addPatch($2.v); }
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
    CCONT value value value             { scorecomp::addController($2.v, $3.v, $4.v); }
    ;
bendStatement:
    BEND value value                    { scorecomp::addBend($2.v, $3.v); }
    ;
poffStatement:
    POFF number                         { scorecomp::poff = $2.v; }
    ;
finalStatement:
    FINAL
    ;
noteStatement:
    pitchPart durationPart velocityPart { scorecomp::addNote(pitchNode, durationNode, velocityNode); }
    ;
pitchPart:
    value                               { pitchNode = $1.v; }
  | NOTE value                          { pitchNode = $2.v; }
  | NOTED value                         { pitchNode = $2.v; }
    ;
restStatement:
    REST value                          { scorecomp::addRest($2.v); }
    ;
tieStatement:
    TIE value                           { scorecomp::addTie($2.v); }
    ;
sigStatement:
    SIG number number
    ;
keyStatement:
    KEY PITCH                           { scorecomp::setKeyFromText(scorecomp::tokenText()); }
    ;
metroStatement:
    METRO value
    ;
durationPart:
    value                               { durationNode = $1.v; }
  | value COMMA value                   { durationNode = scorecomp::newPair($1.v, $3.v); }
    ;
velocityMark:
    %empty                              { velocityNode = $0.v; }
    ;
velocityPart:
    value velocityMark lineEnd
  | lineEnd                             { velocityNode = scorecomp::newLeaf(scorecomp::defaultVelocity); }
    ;
primary:
    number
  | PITCH                               { $$.v = scorecomp::tokenValue(); }
  | DURATION                            { $$.v = scorecomp::tokenValue(); }
    ;
number:
    DECIMAL                             { $$.v = scorecomp::tokenValue(); }
  | HEX                                 { $$.v = scorecomp::tokenValue(); }
    ;
lineEnd:
    EOL                                 { scorecomp::readLine(); }
    ;

%%

static int scorelex(SCORESTYPE* value)
{
    value->v = 0;
    int token = scorecomp::scanToken();
    return token == scorecomp::kEndOfInput ? TOK_YYEOF : token;
}

/* A syntax error, or a stack that would grow beyond its entries. */
static void scoreerror(const char*)
{
    scorecomp::reportSyntaxError();
}

namespace scorecomp {

int parse()
{
    return scoreparse();
}

}  // namespace scorecomp
