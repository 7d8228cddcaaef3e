/*
 * Splits label markup into runs of UTF-8 text, each normal, lowered or raised. The parser walks
 * the string once with a single cursor: step() takes one element and hands escapes and braces to
 * escape() and group(), and group() calls step() again for its contents. All text goes out through
 * add(), which joins neighbours of equal position. Malformed markup raises no error: unknown
 * commands stay as written and an unclosed group ends with the string.
 */
#include "render/tex_text.h"

#include <cctype>
#include <map>
#include <string_view>

namespace loop_render {

namespace {

// The commands the program's labels may use: Greek letters and a few signs
// engineers write in units and axis names.
const std::map<std::string_view, std::string_view>& symbols() {
    // Names are stored without the backslash and are case-sensitive. The views point at string
    // literals, which last as long as the program.
    static const std::map<std::string_view, std::string_view> table{
        {"alpha", "α"},   {"beta", "β"},       {"gamma", "γ"},      {"delta", "δ"},
        {"epsilon", "ε"}, {"varepsilon", "ε"}, {"zeta", "ζ"},       {"eta", "η"},
        {"theta", "θ"},   {"vartheta", "ϑ"},   {"iota", "ι"},       {"kappa", "κ"},
        {"lambda", "λ"},  {"mu", "μ"},         {"nu", "ν"},         {"xi", "ξ"},
        {"omicron", "ο"}, {"pi", "π"},         {"varpi", "ϖ"},      {"rho", "ρ"},
        {"sigma", "σ"},   {"varsigma", "ς"},   {"tau", "τ"},        {"upsilon", "υ"},
        {"phi", "φ"},     {"varphi", "ϕ"},     {"chi", "χ"},        {"psi", "ψ"},
        {"omega", "ω"},   {"Gamma", "Γ"},      {"Delta", "Δ"},      {"Theta", "Θ"},
        {"Lambda", "Λ"},  {"Xi", "Ξ"},         {"Pi", "Π"},         {"Sigma", "Σ"},
        {"Upsilon", "Υ"}, {"Phi", "Φ"},        {"Psi", "Ψ"},        {"Omega", "Ω"},
        {"infty", "∞"},   {"pm", "±"},         {"times", "×"},      {"cdot", "·"},
        {"circ", "°"},    {"leq", "≤"},        {"geq", "≥"},        {"neq", "≠"},
        {"approx", "≈"},  {"sim", "∼"},        {"partial", "∂"},    {"surd", "√"},
        {"nabla", "∇"},   {"prime", "′"},      {"rightarrow", "→"}, {"leftarrow", "←"},
    };
    return table;
}

// Font switches have no meaning for labels drawn in one face; they vanish.
bool is_font_switch(std::string_view name) {
    return name == "bf" || name == "it" || name == "rm" || name == "sl";
}

// Holds a reference to the caller's string, which must outlive the parser, and serves for one
// parse only, since parse() moves the runs out.
class parser {
  public:
    explicit parser(const std::string& s) : s_(s) {}

    std::vector<text_run> parse() {
        // Each step moves the cursor on by at least one byte, which is what ends this loop and the
        // one in group().
        while (i_ < s_.size())
            step(script::normal);
        return std::move(runs_);
    }

  private:
    void add(std::string_view text, script pos) {
        if (text.empty())
            return;
        // Joining here makes "(2\pi)" one run, though its pieces arrive one by one. Scripts of the
        // same kind that follow each other join too.
        if (!runs_.empty() && runs_.back().position == pos)
            runs_.back().text += text;
        else
            runs_.push_back({std::string(text), pos});
    }

    // The length of the UTF-8 character that starts at i.
    std::size_t char_length(std::size_t i) const {
        // The cast matters because char may be signed, which would make bytes from 0x80 up
        // negative.
        unsigned char c = static_cast<unsigned char>(s_[i]);
        // The lead byte's high bits give the length: é starts with 0xC3, and 0xC3 >> 5 is 6, so
        // two bytes. A stray continuation byte counts as one, so the cursor still moves.
        std::size_t n = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 1;
        // A character cut off at the end of the string is shortened to the bytes there are.
        return std::min(n, s_.size() - i);
    }

    // A backslash at i_: an escaped character or a command.
    void escape(script pos) {
        ++i_;
        if (i_ >= s_.size()) {
            add("\\", pos);
            return;
        }
        // An escaped sign is added as text without reaching step(), so "\{" opens no group and
        // "\_" no script.
        if (!std::isalpha(static_cast<unsigned char>(s_[i_]))) {
            std::size_t n = char_length(i_);
            add(std::string_view(s_).substr(i_, n), pos);
            i_ += n;
            return;
        }
        std::size_t start = i_;
        // The name takes all letters that follow: "\times10" is times and then 10, but "\pix" is
        // looked up as pix.
        while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_])))
            ++i_;
        std::string_view name = std::string_view(s_).substr(start, i_ - start);
        // A blank after a symbol stays in the text, unlike one after a font switch.
        if (auto it = symbols().find(name); it != symbols().end())
            add(it->second, pos);
        else if (is_font_switch(name)) {
            // "\bf x": the blank after a switch only ends the command.
            if (i_ < s_.size() && s_[i_] == ' ')
                ++i_;
        } else {
            add("\\", pos);
            add(name, pos);
        }
    }

    // A braced group from i_ (at "{") to its matching "}", in one position.
    void group(script pos) {
        ++i_;
        // An inner group consumes its own closing brace inside step(), and an escaped one goes to
        // escape(), so the first "}" seen here is the matching one.
        while (i_ < s_.size() && s_[i_] != '}')
            step(pos);
        if (i_ < s_.size())
            ++i_;
    }

    void step(script pos) {
        char c = s_[i_];
        if (c == '\\') {
            escape(pos);
        } else if (c == '{') {
            group(pos);
        } else if ((c == '_' || c == '^') && i_ + 1 < s_.size()) {
            script shifted = c == '_' ? script::sub : script::super;
            // The mark itself is dropped. In "x_{a^b}" both a and b come out lowered, as the outer
            // script wins.
            ++i_;
            // Inside a script the markup does not nest further.
            if (pos != script::normal)
                shifted = pos;
            if (s_[i_] == '{')
                group(shifted);
            else if (s_[i_] == '\\')
                escape(shifted);
            else {
                // Without braces a script covers one character: "x_ab" lowers a and leaves b
                // normal.
                std::size_t n = char_length(i_);
                add(std::string_view(s_).substr(i_, n), shifted);
                i_ += n;
            }
        } else {
            // Plain text, a script mark at the very end and a "}" without an opening brace land
            // here and are kept as they are.
            std::size_t n = char_length(i_);
            add(std::string_view(s_).substr(i_, n), pos);
            i_ += n;
        }
    }

    const std::string& s_;
    std::size_t i_ = 0;
    std::vector<text_run> runs_;
};

} // namespace

std::vector<text_run> tex_runs(const std::string& tex) {
    // The temporary parser lives until the return value is made, and the runs own copies of their
    // text, so they do not depend on tex afterwards.
    return parser(tex).parse();
}

std::string plain_text(const std::vector<text_run>& runs) {
    std::string out;
    // The positions are lost, so a raised 6 after 10 reads as 106.
    for (const text_run& r : runs)
        out += r.text;
    return out;
}

} // namespace loop_render
