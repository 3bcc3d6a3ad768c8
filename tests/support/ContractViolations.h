#pragma once

// Records the thread contracts broken while it lives (ThreadContract.h), in place of the abort
// they cause otherwise, so a test can look at what was called on which thread. One at a time.

#include "ThreadContract.h"

#include <mutex>
#include <string>
#include <vector>

namespace kleo::test
{
class ContractViolations
{
public:
    ContractViolations() { m_previous = kleo::threads::setViolationHook(&record); }
    ~ContractViolations()
    {
        kleo::threads::setViolationHook(m_previous);
        clear();
    }
    ContractViolations(const ContractViolations&) = delete;
    ContractViolations& operator=(const ContractViolations&) = delete;

    // Each broken contract as "entry point: contract", in order.
    std::vector<std::string> seen() const
    {
        std::lock_guard<std::mutex> hold(mutex());
        return list();
    }
    void clear()
    {
        std::lock_guard<std::mutex> hold(mutex());
        list().clear();
    }

private:
    static void record(const char* contract, const char* where)
    {
        std::lock_guard<std::mutex> hold(mutex());
        list().push_back(std::string(where) + ": " + contract);
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& list()
    {
        static std::vector<std::string> l;
        return l;
    }

    kleo::threads::ViolationHook m_previous = nullptr;
};
} // namespace kleo::test
