#include "UserDialogs.h"

#include "JuceUserDialogs.h"

#include <atomic>

namespace
{
std::atomic<IUserDialogs*> replacement{ nullptr };
}

IUserDialogs& UserDialogs::get()
{
    if (auto* d = replacement.load())
        return *d;
    static JuceUserDialogs library;
    return library;
}

IUserDialogs* UserDialogs::set(IUserDialogs* dialogs)
{
    return replacement.exchange(dialogs);
}
