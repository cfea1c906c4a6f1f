#pragma once

#include <chrono>

// How long one pass of a cooperative thread may work before it gives way: a few milliseconds of the
// steady clock, real time whatever clock the program runs on, so that socket input, the clocks and
// painting are served between passes however much work is left and however long one piece of it
// takes. A pass asks after each piece of work whether the budget is spent; it always does at least
// the piece it began.
class PassBudget
{
public:
    // The time a pass may take: small beside the 40 ms of a frame.
    static constexpr std::chrono::microseconds kPass{4000};

    explicit PassBudget(std::chrono::microseconds budget = kPass)
        : m_end(std::chrono::steady_clock::now() + budget)
    {}

    bool spent() const { return std::chrono::steady_clock::now() >= m_end; }

private:
    std::chrono::steady_clock::time_point m_end;
};
