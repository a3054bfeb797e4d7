#pragma once
// A job as the printer knows it: its resource path, category, state, the
// alert that concerns it and the printer's string identifier of its
// status. Categories and states are the numbers of MPTOVAJob's tables.
// Records are values, used on the thread that holds them.

#include <optional>
#include <string>

class IMPJob {
public:
    virtual ~IMPJob() = default;
    virtual const std::optional<std::string>& URL() const = 0;
    virtual int category() const = 0;
    virtual int state() const = 0;
    virtual void setState(int state) = 0;
    virtual const std::optional<std::string>& alertID() const = 0;
    virtual long long stringID() const = 0;
};
