/*
 * Turns a pattern string into a list of parts and writes such a list back as a normalised string.
 * Parsing takes two passes: Tokenizer cuts the UTF-8 input into tokens that view it, then
 * PatternParser consumes them from left to right and builds parts that own their text. Plain
 * characters collect in a pending buffer that becomes one encoded fixed-text part when a group or
 * the end is reached. Helpers report failure by filling error_ and returning false, which the run
 * methods turn into std::unexpected. The generator adds braces, parentheses or a backslash where
 * plain concatenation would parse differently.
 */
#include "platform/url/pattern_parts.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace tq::weburl::detail {
namespace {

// index_ is the start of the token being read, and next_ is the offset just past cp_, the last
// code point decoded. Only add() moves index_, so a pass of the loop in run() must reach add(),
// directly or through error(), or return; otherwise it would spin on one offset.
class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  // For ":id*" the result is Name "id" at index 0, Asterisk at index 3 and End at index 4 with an
  // empty value.
  std::expected<std::vector<Token>, std::string> run() {
    while (index_ < input_.size()) {
      seek(index_);
      if (cp_ == '*') {
        add_default(TokenType::Asterisk);
        continue;
      }
      if (cp_ == '+' || cp_ == '?') {
        add_default(TokenType::OtherModifier);
        continue;
      }
      if (cp_ == '\\') {
        if (next_ >= input_.size()) {
          if (!error(next_, index_)) return std::unexpected(error_);
          continue;
        }
        std::size_t escaped = next_;
        next();
        add(TokenType::EscapedChar, next_, escaped, next_ - escaped);
        continue;
      }
      if (cp_ == '{') {
        add_default(TokenType::Open);
        continue;
      }
      if (cp_ == '}') {
        add_default(TokenType::Close);
        continue;
      }
      if (cp_ == ':') {
        std::size_t pos = next_, start = next_;
        while (pos < input_.size()) {
          seek(pos);
          // The first code point has the stricter rule, so ":1" yields no name while ":a1" yields
          // "a1". seek() leaves index_ on the colon.
          if (!is_valid_name_code_point(cp_, pos == start)) break;
          pos = next_;
        }
        // No name follows the colon. Under the lenient policy the colon alone becomes an
        // InvalidChar token, because scanning resumes at start, the offset right after it.
        if (pos <= start) {
          if (!error(start, index_)) return std::unexpected(error_);
          continue;
        }
        add(TokenType::Name, pos, start, pos - start);
        continue;
      }
      if (cp_ == '(') {
        if (!regexp()) return std::unexpected(error_);
        continue;
      }
      add_default(TokenType::Char);
    }
    add(TokenType::End, index_, index_, 0);
    return std::move(tokens_);
  }

 private:
  // Decodes the code point at next_ and steps past it, with ill-formed UTF-8 read as U+FFFD. next_
  // must be below the input size, because U8_NEXT reads its first byte without a bounds check.
  void next() {
    std::int32_t i = static_cast<std::int32_t>(next_);
    UChar32 c;
    U8_NEXT(input_.data(), i, static_cast<std::int32_t>(input_.size()), c);
    cp_ = c < 0 ? 0xFFFD : static_cast<char32_t>(c);
    next_ = static_cast<std::size_t>(i);
  }
  void seek(std::size_t at) {
    next_ = at;
    next();
  }
  void add(TokenType type, std::size_t next_pos, std::size_t value_pos, std::size_t length) {
    tokens_.push_back(Token{type, index_, input_.substr(value_pos, length)});
    index_ = next_pos;
  }
  void add_default(TokenType type) { add(type, next_, index_, next_ - index_); }
  // False when the policy is strict (the error is then in error_).
  bool error(std::size_t next_pos, std::size_t value_pos) {
    if (policy_ == TokenizePolicy::Strict) {
      error_ = "invalid pattern syntax at offset " + std::to_string(index_);
      return false;
    }
    add(TokenType::InvalidChar, next_pos, value_pos, next_pos - value_pos);
    return true;
  }

  // Scans the group opened at index_, counting parentheses until depth is back to 0. The token's
  // value omits the outer pair: "(a(?:b)c)" gives "a(?:b)c". Failures pass start to error(), so
  // the lenient policy consumes just the opening parenthesis and reads the rest again as ordinary
  // tokens.
  bool regexp() {
    int depth = 1;
    std::size_t pos = next_, start = next_;
    // Under the lenient policy error() has already added a token and moved index_. This flag stops
    // the code after the loop from adding a second one for the same parenthesis.
    bool failed = false;
    while (pos < input_.size()) {
      seek(pos);
      if (cp_ > 0x7F) {
        if (!error(start, index_)) return false;
        failed = true;
        break;
      }
      if (pos == start && cp_ == '?') {
        if (!error(start, index_)) return false;
        failed = true;
        break;
      }
      if (cp_ == '\\') {
        if (pos == input_.size() - 1) {
          if (!error(start, index_)) return false;
          failed = true;
          break;
        }
        // The escaped character is skipped together with its backslash, so "\)" does not close the
        // group.
        next();
        if (cp_ > 0x7F) {
          if (!error(start, index_)) return false;
          failed = true;
          break;
        }
        pos = next_;
        continue;
      }
      if (cp_ == ')') {
        if (--depth == 0) {
          pos = next_;
          break;
        }
      } else if (cp_ == '(') {
        ++depth;
        if (pos == input_.size() - 1) {
          if (!error(start, index_)) return false;
          failed = true;
          break;
        }
        // Peeks behind the inner parenthesis: it must be followed by '?', which rejects a plain
        // capturing group as in "(a(b))". Restoring next_ lets the loop examine the '?' itself.
        std::size_t temporary = next_;
        next();
        if (cp_ != '?') {
          if (!error(start, index_)) return false;
          failed = true;
          break;
        }
        next_ = temporary;
      }
      pos = next_;
    }
    if (failed) return true;
    if (depth != 0) return error(start, index_);
    // pos is one past the closing parenthesis, hence the minus 1: "(ab)" has start 1 and pos 4, so
    // the length is 2.
    std::size_t length = pos - start - 1;
    if (length == 0) return error(start, index_);
    add(TokenType::Regexp, pos, start, length);
    return true;
  }

  std::string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_ = 0;
  char32_t cp_ = 0;
  std::string error_;
};

std::string escape_regexp_char(char c) {
  switch (c) {
    case '.':
    case '+':
    case '*':
    case '?':
    case '^':
    case '$':
    case '{':
    case '}':
    case '(':
    case ')':
    case '[':
    case ']':
    case '|':
    case '/':
    case '\\':
      return std::string("\\") + c;
    default:
      return std::string(1, c);
  }
}

// Gives "[^\/]+?" for the delimiter '/' and "[^]+?" for none. add_part() compares custom groups
// with this exact text, so changing the spelling also changes which groups count as segment
// wildcards.
std::string segment_wildcard_regexp(const PatternOptions& options) {
  std::string r = "[^";
  if (options.delimiter) r += escape_regexp_char(options.delimiter);
  r += "]+?";
  return r;
}

const char* modifier_text(Modifier m) {
  switch (m) {
    case Modifier::ZeroOrMore:
      return "*";
    case Modifier::Optional:
      return "?";
    case Modifier::OneOrMore:
      return "+";
    case Modifier::None:
      break;
  }
  return "";
}

bool is_prefix_code_point(std::string_view text, const PatternOptions& options) {
  return options.prefix != 0 && text.size() == 1 && text[0] == options.prefix;
}

// Good for one run, since the result is moved out of parts_. The options and the callback are held
// by reference and must outlive the parser.
class PatternParser {
 public:
  PatternParser(const PatternOptions& options, const EncodingCallback& encode)
      : options_(options), encode_(encode), segment_wildcard_(segment_wildcard_regexp(options)) {}

  std::expected<std::vector<Part>, std::string> run(std::string_view input) {
    auto tokens = tokenize(input, TokenizePolicy::Strict);
    if (!tokens) return std::unexpected(tokens.error());
    tokens_ = std::move(*tokens);
    while (index_ < tokens_.size()) {
      // The character is taken first because it may be the prefix of a group right behind it. With
      // the prefix '/', the slash of "/:id?" goes into the part and is optional along with it; the
      // 'a' of "a:id" joins the pending text instead.
      const Token* char_token = try_consume(TokenType::Char);
      const Token* name_token = try_consume(TokenType::Name);
      const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      if (name_token || regexp_or_wildcard) {
        std::string prefix = char_token ? std::string(char_token->value) : std::string();
        if (!prefix.empty() && !is_prefix_code_point(prefix, options_)) {
          pending_ += prefix;
          prefix.clear();
        }
        if (!flush_pending()) return std::unexpected(error_);
        const Token* modifier = try_consume_modifier();
        if (!add_part(prefix, name_token, regexp_or_wildcard, "", modifier)) {
          return std::unexpected(error_);
        }
        continue;
      }
      const Token* fixed = char_token;
      if (!fixed) fixed = try_consume(TokenType::EscapedChar);
      if (fixed) {
        pending_ += fixed->value;
        continue;
      }
      if (try_consume(TokenType::Open)) {
        // Inside braces the text on either side may have any length: "{a:b(c)d}" has prefix "a",
        // name "b", value "c" and suffix "d". Without a matcher the whole text lands in the
        // prefix.
        std::string prefix = consume_text();
        name_token = try_consume(TokenType::Name);
        regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
        std::string suffix = consume_text();
        if (!try_consume(TokenType::Close)) return std::unexpected(syntax_error());
        const Token* modifier = try_consume_modifier();
        if (!add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier)) {
          return std::unexpected(error_);
        }
        continue;
      }
      // Neither text nor a group starts here, so End is the one token accepted. "a+" fails at this
      // point, because a modifier needs a group or braces before it.
      if (!flush_pending()) return std::unexpected(error_);
      if (!try_consume(TokenType::End)) return std::unexpected(syntax_error());
    }
    return std::move(parts_);
  }

 private:
  std::string syntax_error() const {
    std::size_t at = index_ < tokens_.size() ? tokens_[index_].index : 0;
    return "invalid pattern syntax at offset " + std::to_string(at);
  }

  const Token* try_consume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }
  const Token* try_consume_modifier() {
    const Token* t = try_consume(TokenType::OtherModifier);
    return t ? t : try_consume(TokenType::Asterisk);
  }
  // After a name the asterisk is left for try_consume_modifier(), so ":id*" repeats the segment
  // group and does not become a full wildcard.
  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* t = try_consume(TokenType::Regexp);
    if (!name_token && !t) t = try_consume(TokenType::Asterisk);
    return t;
  }
  std::string consume_text() {
    std::string result;
    while (true) {
      const Token* t = try_consume(TokenType::Char);
      if (!t) t = try_consume(TokenType::EscapedChar);
      if (!t) break;
      result += t->value;
    }
    return result;
  }

  bool encode(std::string_view text, std::string& out) {
    auto encoded = encode_(text);
    if (!encoded) {
      error_ = encoded.error();
      return false;
    }
    out = std::move(*encoded);
    return true;
  }

  bool flush_pending() {
    if (pending_.empty()) return true;
    std::string encoded;
    if (!encode(pending_, encoded)) return false;
    pending_.clear();
    parts_.push_back(Part{PartType::FixedText, std::move(encoded), Modifier::None, "", "", ""});
    return true;
  }

  bool add_part(const std::string& prefix, const Token* name_token, const Token* regexp_or_wildcard,
                const std::string& suffix, const Token* modifier_token) {
    Modifier modifier = Modifier::None;
    if (modifier_token) {
      if (modifier_token->value == "?") {
        modifier = Modifier::Optional;
      } else if (modifier_token->value == "*") {
        modifier = Modifier::ZeroOrMore;
      } else if (modifier_token->value == "+") {
        modifier = Modifier::OneOrMore;
      }
    }
    // Braces without a matcher or modifier have no effect of their own; "a{b}c" ends up as the
    // single fixed text "abc".
    if (!name_token && !regexp_or_wildcard && modifier == Modifier::None) {
      pending_ += prefix;
      return true;
    }
    if (!flush_pending()) return false;
    if (!name_token && !regexp_or_wildcard) {
      if (prefix.empty()) return true;
      std::string encoded;
      if (!encode(prefix, encoded)) return false;
      parts_.push_back(Part{PartType::FixedText, std::move(encoded), modifier, "", "", ""});
      return true;
    }
    std::string regexp_value;
    if (!regexp_or_wildcard) {
      regexp_value = segment_wildcard_;
    } else if (regexp_or_wildcard->type == TokenType::Asterisk) {
      regexp_value = ".*";
    } else {
      regexp_value = regexp_or_wildcard->value;
    }
    PartType type = PartType::Regexp;
    // A custom group spelled like a built-in wildcard is classed as one, so "(.*)" equals "*".
    // This also keeps it from being a Regexp part, which ComponentMatcher does not take.
    if (regexp_value == segment_wildcard_) {
      type = PartType::SegmentWildcard;
      regexp_value.clear();
    } else if (regexp_value == ".*") {
      type = PartType::FullWildcard;
      regexp_value.clear();
    }
    std::string name;
    if (name_token) {
      name = name_token->value;
    } else {
      // Named groups do not advance the counter: in ":a(x)(y)" the second group is "0". A written
      // name cannot start with a digit, so the two kinds cannot collide.
      name = std::to_string(next_numeric_name_++);
    }
    for (const Part& p : parts_) {
      if (p.name == name) {
        error_ = "duplicate group name \"" + name + "\"";
        return false;
      }
    }
    std::string encoded_prefix, encoded_suffix;
    if (!encode(prefix, encoded_prefix) || !encode(suffix, encoded_suffix)) return false;
    parts_.push_back(Part{type, std::move(regexp_value), modifier, std::move(name),
                          std::move(encoded_prefix), std::move(encoded_suffix)});
    return true;
  }

  const PatternOptions& options_;
  const EncodingCallback& encode_;
  std::string segment_wildcard_;
  std::vector<Token> tokens_;
  std::vector<Part> parts_;
  std::string pending_;
  std::size_t index_ = 0;
  int next_numeric_name_ = 0;
  std::string error_;
};

char32_t first_code_point(std::string_view s) {
  std::int32_t i = 0;
  UChar32 c;
  U8_NEXT(s.data(), i, static_cast<std::int32_t>(s.size()), c);
  return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

}  // namespace

bool is_valid_name_code_point(char32_t c, bool first) {
  if (c == '$' || c == '_') return true;
  if (first) return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_START);
  return c == 0x200C || c == 0x200D ||
         u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_CONTINUE);
}

std::expected<std::vector<Token>, std::string> tokenize(std::string_view input,
                                                        TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

std::expected<std::vector<Part>, std::string> parse_pattern_string(std::string_view input,
                                                                   const PatternOptions& options,
                                                                   const EncodingCallback& encode) {
  return PatternParser(options, encode).run(input);
}

std::string escape_pattern_string(std::string_view input) {
  std::string result;
  for (char c : input) {
    switch (c) {
      case '+':
      case '*':
      case '?':
      case ':':
      case '{':
      case '}':
      case '(':
      case ')':
      case '\\':
        result += '\\';
        break;
      default:
        break;
    }
    result += c;
  }
  return result;
}

std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options) {
  std::string result;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const Part& part = parts[index];
    const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
    const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
    if (part.type == PartType::FixedText) {
      if (part.modifier == Modifier::None) {
        result += escape_pattern_string(part.value);
        continue;
      }
      result += '{';
      result += escape_pattern_string(part.value);
      result += '}';
      result += modifier_text(part.modifier);
      continue;
    }
    const bool custom_name = !part.name.empty() && !(part.name[0] >= '0' && part.name[0] <= '9');
    bool needs_grouping = !part.suffix.empty() ||
                          (!part.prefix.empty() && !is_prefix_code_point(part.prefix, options));
    // A bare name would absorb what follows it. The group "a" before the text "b" is written
    // "{:a}b", as ":ab" would be one name; before an unnamed group, ":a(x)" would read as a single
    // group.
    if (!needs_grouping && custom_name && part.type == PartType::SegmentWildcard &&
        part.modifier == Modifier::None && next && next->prefix.empty() && next->suffix.empty()) {
      if (next->type == PartType::FixedText) {
        needs_grouping =
            !next->value.empty() && is_valid_name_code_point(first_code_point(next->value), false);
      } else {
        needs_grouping = !next->name.empty() && next->name[0] >= '0' && next->name[0] <= '9';
      }
    }
    // Without braces the parser would take the last character of the fixed text as this group's
    // prefix, so "/" followed by the group "id" is written "/{:id}".
    if (!needs_grouping && part.prefix.empty() && previous &&
        previous->type == PartType::FixedText && !previous->value.empty() && options.prefix &&
        previous->value.back() == options.prefix) {
      needs_grouping = true;
    }
    if (needs_grouping) result += '{';
    result += escape_pattern_string(part.prefix);
    if (custom_name) {
      result += ':';
      result += part.name;
    }
    if (part.type == PartType::Regexp) {
      result += '(';
      result += part.value;
      result += ')';
    } else if (part.type == PartType::SegmentWildcard && !custom_name) {
      result += '(';
      result += segment_wildcard_regexp(options);
      result += ')';
    } else if (part.type == PartType::FullWildcard) {
      // Directly behind a group that has no modifier, a bare '*' would be read as that group's
      // modifier, so the longer "(.*)" is used there.
      if (!custom_name &&
          (!previous || previous->type == PartType::FixedText ||
           previous->modifier != Modifier::None || needs_grouping || !part.prefix.empty())) {
        result += '*';
      } else {
        result += "(.*)";
      }
    }
    // The backslash ends the name, as in "{:a\b}"; without it the group would be called "ab".
    if (part.type == PartType::SegmentWildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(first_code_point(part.suffix), false)) {
      result += '\\';
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += '}';
    result += modifier_text(part.modifier);
  }
  return result;
}

}  // namespace tq::weburl::detail
