/*
 * Reads a command's argument list against its declared positionals and options, and builds the
 * usage and help texts from the same declarations. parseArguments walks the arguments once,
 * sorting each into an option or a positional. An option is looked up by findOption and its value
 * checked with sameValue, which compares folded texts. The walk stops at the first refusal or help
 * request. The text builders share synopsis, entry and wrap, which fill lines up to kWidth columns
 * as displayWidth counts them, so the general usage, a refused command's usage and a command's
 * help lay out their synopses alike.
 */
#include "cli/parser.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace pelmira::cli {

namespace {

// The line width wrap fills to; a single word wider than this still goes on a line of its own, so
// such a line passes it.
constexpr std::size_t kWidth = 80;
constexpr std::string_view kProgram = "pelmira-cli";
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kShortHelpOption = "-h";
constexpr std::string_view kEndOfOptions = "--";
// Ends both usageText and commandHelp.
constexpr std::string_view kExitStatuses =
    "Estado de salida: 0 completado, 1 error, 2 uso incorrecto, 3 falta la entrada.\n";

// A vowel with an accent, in either case, as the plain lower-case vowel: the second byte of its
// UTF-8 form (after 0xC3) and the vowel.
struct AccentedVowel {
    unsigned char second;
    char plain;
};
// Searched linearly by folded for the byte after 0xC3; a second byte not listed leaves both bytes
// copied unchanged, so other characters of that range pass through as they are.
constexpr AccentedVowel kAccentedVowels[] = {
    {0x80, 'a'}, {0x81, 'a'}, {0xA0, 'a'}, {0xA1, 'a'}, // À Á à á
    {0x88, 'e'}, {0x89, 'e'}, {0xA8, 'e'}, {0xA9, 'e'}, // È É è é
    {0x8C, 'i'}, {0x8D, 'i'}, {0x8F, 'i'},              // Ì Í Ï
    {0xAC, 'i'}, {0xAD, 'i'}, {0xAF, 'i'},              // ì í ï
    {0x92, 'o'}, {0x93, 'o'}, {0xB2, 'o'}, {0xB3, 'o'}, // Ò Ó ò ó
    {0x99, 'u'}, {0x9A, 'u'}, {0x9C, 'u'},              // Ù Ú Ü
    {0xB9, 'u'}, {0xBA, 'u'}, {0xBC, 'u'},              // ù ú ü
};

// `utf8` in lower case, its vowels without accents.
std::string folded(std::string_view utf8) {
    std::string out;
    // Only ASCII A to Z are lowered, by arithmetic; every other byte, including the lead bytes of
    // other multi-byte characters, is copied as is. For example "Sí" folds to "si": 'S' becomes
    // 's', then 0xC3 and its following byte are found in the table and both become one 'i'.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
            continue;
        }
        // A 0xC3 as the last byte has no second byte to look up and is copied as it is.
        if (static_cast<unsigned char>(c) == 0xC3 && i + 1 < utf8.size()) {
            const auto second = static_cast<unsigned char>(utf8[i + 1]);
            const auto* vowel =
                std::find_if(std::begin(kAccentedVowels), std::end(kAccentedVowels),
                             [second](const AccentedVowel& v) { return v.second == second; });
            if (vowel != std::end(kAccentedVowels)) {
                out += vowel->plain;
                // Skips the second byte so that it is not copied again after its plain vowel.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// An exact, case-sensitive match on the option's full name, the first declared one winning;
// parseArguments checks the help options before calling this.
const Option* findOption(const Command& command, std::string_view name) {
    for (const Option& o : command.options)
        if (o.name == name)
            return &o;
    return nullptr;
}

// "si o no"; "a, b o c".
std::string alternatives(const std::vector<std::string>& values) {
    // A single value is returned alone and an empty list gives an empty text; only the separator
    // before the last value is " o ".
    std::string s;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0)
            s += i + 1 == values.size() ? " o " : ", ";
        s += values[i];
    }
    return s;
}

std::string inQuotes(std::string_view s) {
    return "'" + std::string(s) + "'";
}

// What an option takes, as the synopsis and the help show it: "DIR", "si|no"; empty for none.
std::string valueShown(const Option& o) {
    // An option with allowed values shows them joined by '|' even if it also has a value name;
    // only an option with neither shows nothing.
    if (o.allowed.empty())
        return o.valueName;
    std::string s;
    for (const std::string& v : o.allowed)
        s += (s.empty() ? "" : "|") + v;
    return s;
}

std::string optionShown(const Option& o) {
    const std::string value = valueShown(o);
    // For example "--workdir DIR"; a flag such as --report shows its name alone.
    return value.empty() ? o.name : o.name + " " + value;
}

// The characters of a UTF-8 text, as a terminal counts them.
std::size_t displayWidth(std::string_view utf8) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so each encoded
    // character counts once: "Sí" is three bytes but width 2.
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// `lead`, then `words` one blank apart on lines of at most kWidth characters (a word longer than
// that has a line of its own); the continuation lines start with `indent` blanks.
std::string wrap(const std::string& lead, const std::vector<std::string>& words,
                 std::size_t indent) {
    // `column` tracks the width of the current line. `lineHasWord` decides both whether a blank
    // goes before the next word and whether a break is allowed, so an empty lead starts the first
    // word without a blank and never leaves an empty first line. Example: lead width 10 and a word
    // of width 75 give 10 + 1 + 75 = 86 > 80, so the word moves to a new line after `indent`
    // blanks.
    std::string out = lead;
    std::size_t column = displayWidth(lead);
    bool lineHasWord = !lead.empty();
    for (const std::string& w : words) {
        const std::size_t width = displayWidth(w);
        // A break is taken only when the line already holds something; after a break the word goes
        // on even if indent plus its width passes kWidth.
        if (lineHasWord && column + 1 + width > kWidth) {
            out += '\n' + std::string(indent, ' ');
            column = indent;
            lineHasWord = false;
        }
        if (lineHasWord) {
            out += ' ';
            ++column;
        }
        out += w;
        column += width;
        lineHasWord = true;
    }
    return out + '\n';
}

// Splits only on blanks, collapsing runs and dropping leading and trailing ones; newlines and tabs
// stay inside words.
std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        if (i > start)
            words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

// `lead`, "pelmira-cli COMMAND" and the positional arguments, then the options, the continuation
// lines under the first option.
std::string synopsis(const Command& command, std::string_view lead) {
    // The lead, program, command and positionals form wrap's lead and are never broken; only the
    // bracketed options move to continuation lines, which start one column past the end of that
    // text.
    std::string first = std::string(lead) + std::string(kProgram) + " " + command.name;
    for (const Positional& p : command.positionals)
        first += " " + p.name;
    std::vector<std::string> items;
    for (const Option& o : command.options)
        items.push_back("[" + optionShown(o) + "]");
    return wrap(first, items, first.size() + 1);
}

// Each line of `text` after `indent` blanks.
std::string indented(std::string_view text, std::size_t indent) {
    // A trailing newline ends the loop without adding an empty line, an empty text gives an empty
    // result, and an empty line inside gets the indent alone.
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        out += std::string(indent, ' ');
        out += text.substr(start, end - start);
        out += '\n';
        start = end + 1;
    }
    return out;
}

// One entry of a help list: the name from column 2, its help wrapped from `column`.
std::string entry(const std::string& name, const std::string& help, std::size_t column) {
    // The name is padded with blanks to column - 1 characters, so the blank wrap adds before the
    // first word starts the help at the same place as the continuation lines. Example: with column
    // 20, "  XML" is padded to 19 characters and every help line starts after 20.
    std::string lead = "  " + name;
    // The name plus two blanks must fit before `column`; otherwise the help goes on the next line,
    // its lead of column - 1 blanks keeping the same alignment.
    if (lead.size() + 2 > column) // a name too long for the column: the help starts below it
        return lead + '\n' + wrap(std::string(column - 1, ' '), wordsOf(help), column);
    lead.resize(column - 1, ' ');
    return wrap(lead, wordsOf(help), column);
}

} // namespace

// An option taken without a value was stored with an empty text, so this returns a pointer to that
// text rather than null; null means only that the option was not given.
const std::string* Arguments::value(std::string_view option) const {
    const auto it = options_.find(option);
    return it == options_.end() ? nullptr : &it->second;
}

bool sameValue(std::string_view typed, std::string_view allowed) {
    return folded(typed) == folded(allowed);
}

// refuse marks `parsed` and returns a copy of it, so a refusal still carries the arguments read
// before it.
Parsed parseArguments(const Command& command, const Args& args) {
    Parsed parsed;
    const auto refuse = [&parsed](std::string problem) {
        parsed.kind = Parsed::Kind::Refused;
        parsed.problem = std::move(problem);
        return parsed;
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is positional; after "--" every argument, "--help" and a further "--"
        // included, is positional.
        const bool isOption = !optionsEnded && arg.size() > 1 && arg.front() == '-';
        if (!isOption) {
            // Refused at the first positional too many, before any later option is looked at.
            if (parsed.arguments.positionals().size() >= command.positionals.size())
                return refuse("sobra el argumento " + inQuotes(arg));
            parsed.arguments.addPositional(arg);
            continue;
        }
        if (arg == kEndOfOptions) {
            optionsEnded = true;
            continue;
        }
        // Help is answered wherever it stands, as long as no earlier argument was refused; the
        // arguments after it are not read.
        if (arg == kHelpOption || arg == kShortHelpOption) {
            parsed.kind = Parsed::Kind::Help;
            return parsed;
        }
        const Option* option = findOption(command, arg);
        if (!option)
            return refuse("opción desconocida " + inQuotes(arg));
        // Checked by the typed name, so a repeated option is refused even when both values agree.
        if (parsed.arguments.has(arg))
            return refuse("la opción " + inQuotes(arg) + " está repetida");
        std::string value;
        // An option takes a value when it names one or lists allowed values, and the next argument
        // is consumed whatever it is, even "--help" or "--".
        if (!option->valueName.empty() || !option->allowed.empty()) {
            if (i + 1 >= args.size())
                return refuse("falta el valor de la opción " + inQuotes(arg));
            value = args[++i];
            // The value is stored as typed, not as the allowed value it matched, so its readers
            // compare it again with sameValue.
            if (!option->allowed.empty() &&
                std::none_of(option->allowed.begin(), option->allowed.end(),
                             [&value](const std::string& a) { return sameValue(value, a); }))
                return refuse("el valor de " + inQuotes(arg) + " debe ser " +
                              alternatives(option->allowed) + ", no " + inQuotes(value));
        }
        parsed.arguments.setOption(arg, std::move(value));
    }
    // Only the first missing positional is reported, with its declared message.
    const std::size_t given = parsed.arguments.positionals().size();
    if (given < command.positionals.size())
        return refuse(command.positionals[given].missing);
    return parsed;
}

std::string usageText(const std::vector<Command>& commands) {
    std::string out = "Uso:\n";
    for (const Command& c : commands) {
        out += synopsis(c, "  ");
        out += indented(c.summary, 6);
    }
    out += '\n';
    out += kExitStatuses;
    return out;
}

std::string commandUsage(const Command& command) {
    return synopsis(command, "Uso: ") + "La ayuda de la orden: " + std::string(kProgram) + " " +
           command.name + " " + std::string(kHelpOption) + "\n";
}

// The column is the widest name shown plus two blanks on each side, capped at 30; "-h, --help" is
// 10 characters, so the column is never below 14. Longer names get their help on the line below in
// entry.
std::string commandHelp(const Command& command) {
    const Option help{std::string(kShortHelpOption) + ", " + std::string(kHelpOption),
                      "",
                      {},
                      "Muestra esta ayuda."};
    std::size_t column = 2 + optionShown(help).size() + 2;
    for (const Positional& p : command.positionals)
        column = std::max(column, 2 + p.name.size() + 2);
    for (const Option& o : command.options)
        column = std::max(column, 2 + optionShown(o).size() + 2);
    column = std::min<std::size_t>(column, 30);

    std::string out = synopsis(command, "Uso: ");
    out += '\n';
    out += command.summary;
    if (!command.positionals.empty()) {
        out += "\nArgumentos:\n";
        for (const Positional& p : command.positionals)
            out += entry(p.name, p.help, column);
    }
    out += "\nOpciones:\n";
    for (const Option& o : command.options)
        out += entry(optionShown(o), o.help, column);
    // The help option is always listed last, after the declared options.
    out += entry(optionShown(help), help.help, column);
    out += '\n';
    out += kExitStatuses;
    return out;
}

} // namespace pelmira::cli
