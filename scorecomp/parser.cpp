#include "scorecomp/parser.hpp"

#include <array>

#include "scorecomp/output.hpp"

namespace scorecomp {

namespace {

// ---- tokens

[[noreturn]] void syntaxError(const Compilation& c)
{
    reportSyntaxError(c.lex);
}

bool isValue(int token)
{
    return token >= TOK_DECIMAL && token <= TOK_DURATION;
}

std::int16_t value(Compilation& c)
{
    if (!isValue(scanToken(c.lex)))
        syntaxError(c);
    return tokenValue(c.lex);
}

// A plain number (of POFF and SIG): decimal or hex.
std::int16_t number(Compilation& c)
{
    int token = scanToken(c.lex);
    if (token != TOK_DECIMAL && token != TOK_HEX)
        syntaxError(c);
    return tokenValue(c.lex);
}

// A pitch name (of KEY): the operation takes its text.
std::int16_t pitchName(Compilation& c)
{
    if (scanToken(c.lex) != TOK_PITCH)
        syntaxError(c);
    return 0;
}

// The line end: the next line is read at once, before the statement's
// operation runs where the statement ends with its line.
void lineEnd(Compilation& c)
{
    if (scanToken(c.lex) != TOK_EOL)
        syntaxError(c);
    readLine(c.lex);
}

// ---- statements of a keyword and a fixed number of operands

enum class Operand : std::uint8_t { kValue, kNumber, kPitchName };

using Operands = std::array<std::int16_t, 5>;
using Operation = void (*)(Compilation&, const Operands&);

struct Form {
    std::uint8_t count = 0;
    Operand operand = Operand::kValue;
    Operation run = nullptr;  // none: the statement is read and passed over
    bool known = false;
};

constexpr std::array<Form, kTokenCount> makeForms()
{
    std::array<Form, kTokenCount> forms{};
    auto form = [&](int token, std::uint8_t count, Operand operand, Operation run) {
        forms[static_cast<std::size_t>(token)] = {count, operand, run, true};
    };
    using O = Operand;
    using C = Compilation;
    using V = Operands;
    form(TOK_REST, 1, O::kValue, [](C& c, const V& v) { addRest(c.build, v[0]); });
    form(TOK_TIE, 1, O::kValue, [](C& c, const V& v) { addTie(c.build, v[0]); });
    form(TOK_SIG, 2, O::kNumber, [](C& c, const V& v) { addMeter(c.build, v[0], v[1]); });
    form(TOK_KEY, 1, O::kPitchName, [](C& c, const V&) { setKeyFromText(c.build, tokenText(c.lex)); });
    form(TOK_FINAL, 0, O::kValue, nullptr);
    form(TOK_PATCH, 1, O::kValue, [](C& c, const V& v) { addPatch(c.build, v[0]); });
    form(TOK_METRO, 1, O::kValue, [](C& c, const V& v) { addTempo(c.build, v[0]); });
    form(TOK_PARAM, 2, O::kValue, nullptr);
    form(TOK_CCONT, 3, O::kValue, [](C& c, const V& v) { addController(c.build, v[0], v[1], v[2]); });
    form(TOK_BEND, 2, O::kValue, [](C& c, const V& v) { addBend(c.build, v[0], v[1]); });
    form(TOK_POFF, 1, O::kNumber, [](C& c, const V& v) { c.build.poff = v[0]; });
    form(TOK_CPARAM, 3, O::kValue, nullptr);
    form(TOK_DXPARAM, 4, O::kValue, nullptr);
    form(TOK_DXCPARAM, 5, O::kValue, nullptr);
    form(TOK_KAT, 3, O::kValue, [](C& c, const V& v) { addKeyPressure(c.build, v[0], v[1], v[2]); });
    form(TOK_CAT, 2, O::kValue, [](C& c, const V& v) { addChannelPressure(c.build, v[0], v[1]); });
    form(TOK_CHAN, 1, O::kValue, [](C& c, const V& v) { setChannel(c.build, v[0]); });
    return forms;
}

constexpr std::array<Form, kTokenCount> kForms = makeForms();

constexpr std::array<std::int16_t (*)(Compilation&), 3> kOperandReaders = {value, number, pitchName};

// The keyword is read; the operation runs before the line end is read.
void keywordStatement(Compilation& c, const Form& form)
{
    Operands operands{};
    auto read = kOperandReaders[static_cast<std::size_t>(form.operand)];
    for (std::size_t k = 0; k < form.count; ++k)
        operands[k] = read(c);
    if (form.run)
        form.run(c, operands);
    lineEnd(c);
}

// ---- notes: pitch, step or "step,length", an optional velocity

// The pitch is read; the note is added once its line end has been read, that
// is after the next line was read.
void note(Compilation& c, std::int16_t pitch)
{
    NoteValues n;
    n.pitch = pitch;
    n.step = n.length = value(c);
    int token = scanToken(c.lex);
    if (token == TOK_COMMA) {
        n.length = value(c);
        n.paired = true;
        token = scanToken(c.lex);
    }
    if (isValue(token)) {
        n.velocity = tokenValue(c.lex);
        lineEnd(c);
    } else if (token == TOK_EOL) {
        readLine(c.lex);
        n.velocity = c.build.defaultVelocity;
    } else {
        syntaxError(c);
    }
    addNote(c.build, n);
}

// One statement from its first token.
void statement(Compilation& c, int token)
{
    if (isValue(token))
        return note(c, tokenValue(c.lex));
    if (token == TOK_NOTE || token == TOK_NOTED)
        return note(c, value(c));
    if (token < 0 || token >= kTokenCount || !kForms[static_cast<std::size_t>(token)].known)
        syntaxError(c);
    keywordStatement(c, kForms[static_cast<std::size_t>(token)]);
}

// ---- voices

bool isNameKeyword(int token)
{
    return token == TOK_KAT || token == TOK_CAT || token == TOK_CHAN;
}

// The voice's first line after its VCO: an optional name (keywords that came
// after names were free still name a voice), then the line end; the track
// header is written once the next line is read.
void voiceHead(Compilation& c)
{
    int token = scanToken(c.lex);
    bool named = token != TOK_EOL;
    if (isNameKeyword(token))
        pushName(c.lex, tokenText(c.lex));
    else if (named && token != TOK_NAME)
        syntaxError(c);
    if (named)
        token = scanToken(c.lex);
    if (token != TOK_EOL)
        syntaxError(c);
    readLine(c.lex);
    startTrack(c.build, named);
}

void voice(Compilation& c)
{
    voiceHead(c);
    for (;;) {
        int token = scanToken(c.lex);
        if (token == TOK_END)
            break;
        statement(c, token);
    }
    lineEnd(c);
    endTrack(c.build);
}

}  // namespace

int parse(Compilation& c)
{
    for (;;) {
        int token = scanToken(c.lex);
        if (token == kEndOfInput)
            break;
        if (token != TOK_VCO)
            syntaxError(c);
        voice(c);
    }
    writeMaps(c.build.song, c.build.scale);
    writeEnd();
    return 0;
}

}  // namespace scorecomp
