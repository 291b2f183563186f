#pragma once
// Marks a control as greyed; the classes that use it override setGreyed to draw the greyed look.
class nGreyable {
public:
    virtual ~nGreyable() = default;
    virtual void setGreyed(bool grey) { greyed = grey; }
    bool isGreyed() const { return greyed; }

protected:
    bool greyed = false;
};
