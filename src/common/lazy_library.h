#pragma once
// A shared library opened at its first use instead of linked, and never
// closed, whose functions the program calls through a table of pointers
// filled from it. The forwarders that stand in for the library's own
// functions ask for the table on every call: the first asks under a lock,
// and once the library is open a call reads one atomic pointer, taking no
// lock and allocating nothing (render threads call through it).
//
// Threads: any.

#include <QString>

#include <atomic>
#include <mutex>

// Opens `name` (its symbols bound at once, kept out of the global scope);
// null, with `why` set, when it cannot be opened.
void *OpenLibrary(const QString &name, QString &why);

// Looks up `symbol` in `handle` into `fn`; false, with `why` naming the
// library and the symbol, when it has none.
void *LookUpSymbol(void *handle, const QString &name, const char *symbol, QString &why);
template <class F>
bool LookUpFunction(void *handle, const QString &name, const char *symbol, F &fn, QString &why)
{
    fn = reinterpret_cast<F>(LookUpSymbol(handle, name, symbol, why));
    return fn != nullptr;
}

// Writes the debug log's one line saying why a library is not there.
void LogLibraryMissing(const char *title, const QString &why);

template <class Api> class LazyLibrary {
public:
    using Name = QString (*)();
    // Fills the table from the opened library; false, with `why`, when a
    // function is missing.
    using Fill = bool (*)(void *handle, const QString &name, Api &table, QString &why);

    constexpr LazyLibrary(const char *title, Name name, Fill fill) : title_(title), name_(name), fill_(fill)
    {
    }

    // The table, or null when the library cannot be opened (one log line,
    // at the first call, under the title).
    const Api *get()
    {
        if (const Api *a = api_.load(std::memory_order_acquire))
            return a;
        if (tried_.load(std::memory_order_acquire))
            return nullptr;
        std::lock_guard lock(mutex_);
        if (tried_.load(std::memory_order_relaxed))
            return api_.load(std::memory_order_relaxed);
        const QString name = name_();
        QString why;
        Api table;
        void *handle = OpenLibrary(name, why);
        if (handle && fill_(handle, name, table, why)) {
            table_ = table;
            api_.store(&table_, std::memory_order_release);
        } else {
            LogLibraryMissing(title_, why);
        }
        tried_.store(true, std::memory_order_release);
        return api_.load(std::memory_order_relaxed);
    }

    // Tests: the next call opens the library again (by the name the name
    // function gives then). Only while nothing calls through the table.
    void reset()
    {
        std::lock_guard lock(mutex_);
        api_.store(nullptr);
        tried_.store(false);
    }

private:
    const char *title_;
    Name name_;
    Fill fill_;
    std::mutex mutex_;
    std::atomic<const Api *> api_{nullptr};
    std::atomic<bool> tried_{false};
    Api table_{};
};
