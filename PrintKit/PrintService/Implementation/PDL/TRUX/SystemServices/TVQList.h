/*
 * Links elements through pointers stored in the elements themselves, so adding and removing
 * allocate nothing. The sentinel closes the ring and marks the end in both directions, which
 * spares append and remove any special case for an empty list. Iterators walk the ring and are the
 * way to unlink an element; whatever is still linked when the list is cleared or destroyed gets
 * deleted.
 */
#pragma once
// A circular doubly linked list with its sentinel element inside the list
// object. Elements are owned by whoever removes them.

#include <cstddef>

namespace trux {

// Copying is disabled because neighbours hold this object's address.
class TVQListElem {
public:
    TVQListElem() = default;
    virtual ~TVQListElem() = default;
    TVQListElem(const TVQListElem&) = delete;
    TVQListElem& operator=(const TVQListElem&) = delete;

    TVQListElem* m_prev = this;
    TVQListElem* m_next = this;
};

template <typename Elem>
class TVQList {
public:
    // Stepping stops at the sentinel instead of wrapping around. Another iterator standing on an
    // element removed here would be stuck on it, since it then links to itself.
    class Iterator {
    public:
        Iterator(TVQList& list, bool fromFirst)
            : m_list(list), m_current(fromFirst ? list.m_sentinel.m_next : list.m_sentinel.m_prev)
        {
        }
        bool atEnd() const { return m_current == &m_list.m_sentinel; }
        Elem* current() const { return atEnd() ? nullptr : static_cast<Elem*>(m_current); }
        void next()
        {
            if (!atEnd())
                m_current = m_current->m_next;
        }
        void previous()
        {
            if (!atEnd())
                m_current = m_current->m_prev;
        }
        // Unlinks the current element, moves on to its successor and hands
        // the element, linked to itself, to the caller.
        Elem* remove()
        {
            if (atEnd())
                return nullptr;
            TVQListElem* element = m_current;
            // The successor must be saved before the element's own links are reset.
            m_current = element->m_next;
            element->m_prev->m_next = element->m_next;
            element->m_next->m_prev = element->m_prev;
            element->m_prev = element->m_next = element;
            --m_list.m_count;
            return static_cast<Elem*>(element);
        }

    private:
        TVQList& m_list;
        TVQListElem* m_current;
    };

    TVQList() = default;
    ~TVQList() { clear(); }
    TVQList(const TVQList&) = delete;
    TVQList& operator=(const TVQList&) = delete;

    // The element must not be in a list already, as its old links are overwritten without
    // unlinking. It must come from new, because clear() deletes it.
    void append(Elem* element)
    {
        element->m_prev = m_sentinel.m_prev;
        element->m_next = &m_sentinel;
        m_sentinel.m_prev->m_next = element;
        m_sentinel.m_prev = element;
        ++m_count;
    }
    size_t count() const { return m_count; }
    Iterator first() { return Iterator(*this, true); }
    Iterator last() { return Iterator(*this, false); }
    void clear()
    {
        // remove() already advances, so the loop has no step of its own.
        for (Iterator it = first(); !it.atEnd();)
            delete it.remove();
    }

private:
    TVQListElem m_sentinel;
    size_t m_count = 0;
};

}  // namespace trux
