// Matchers for what a death test's child wrote, line ends aside: the C
// library writes CR LF on Windows, LF elsewhere.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

class TextMatcher : public ::testing::MatcherInterface<const std::string&> {
public:
    TextMatcher(std::function<bool(const std::string&)> test, std::string description)
        : test_(std::move(test)), description_(std::move(description))
    {
    }
    bool MatchAndExplain(const std::string& text, ::testing::MatchResultListener*) const override
    {
        std::string lines;
        for (const char c : text)
            if (c != '\r')
                lines += c;
        return test_(lines);
    }
    void DescribeTo(std::ostream* os) const override { *os << description_; }

private:
    std::function<bool(const std::string&)> test_;
    std::string description_;
};

// Exactly `expected`.
inline ::testing::Matcher<const std::string&> is_text(const std::string& expected)
{
    return ::testing::MakeMatcher(
        new TextMatcher([expected](const std::string& text) { return text == expected; }, "is \"" + expected + "\""));
}

// Whether `text` is `prefix`, one or more digits, and a line end.
inline bool text_then_number(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size() + 2 || text.compare(0, prefix.size(), prefix) != 0 || text.back() != '\n')
        return false;
    const std::string digits = text.substr(prefix.size(), text.size() - prefix.size() - 1);
    return digits.find_first_not_of("0123456789") == std::string::npos;
}

// `prefix`, one or more digits, and a line end.
inline ::testing::Matcher<const std::string&> is_text_then_number(const std::string& prefix)
{
    return ::testing::MakeMatcher(
        new TextMatcher([prefix](const std::string& text) { return text_then_number(text, prefix); },
                        "is \"" + prefix + "\" and a number"));
}
