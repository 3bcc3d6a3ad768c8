#pragma once

// Shared ownership by counting: an object starts with one reference (its creator's); remember
// adds one, forget drops one and deletes the object at zero. Views handed to a container, menus
// added as sub-menus, bitmaps, fonts and draw contexts are released with forget.
class CReferenceCounter
{
public:
    CReferenceCounter() = default;
    virtual ~CReferenceCounter() = default;
    CReferenceCounter(const CReferenceCounter&) = delete;
    CReferenceCounter& operator=(const CReferenceCounter&) = delete;

    void remember() { ++references; }
    virtual void forget()
    {
        if (--references <= 0)
            delete this;
    }
    long getNbReference() const { return references; }

private:
    long references = 1;
};
