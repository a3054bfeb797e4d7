#pragma once
// The delegate multiplexer for owners shared between threads: each list
// operation holds the multiplexer's lock around the inherited one.

#include "core/delegates/GBDelegateMultiplexer.h"

template <class Delegate>
class MPThreadSafeDelegateMultiplexer : public GBDelegateMultiplexer<Delegate> {
    using Base = GBDelegateMultiplexer<Delegate>;

public:
    void addDelegate(const std::shared_ptr<Delegate>& delegate) override
    {
        std::lock_guard lock(this->m_mutex);
        Base::addDelegate(delegate);
    }
    void removeDelegate(const Delegate* delegate) override
    {
        std::lock_guard lock(this->m_mutex);
        Base::removeDelegate(delegate);
    }
    using Base::removeDelegate;
    void removeAllDelegates() override
    {
        std::lock_guard lock(this->m_mutex);
        Base::removeAllDelegates();
    }
    std::vector<std::shared_ptr<Delegate>> delegates() const override
    {
        std::lock_guard lock(this->m_mutex);
        return Base::delegates();
    }
};
