#pragma once

// Told which page the editor switched to: 0 the front page, 1 the open page.
class PageChangedListener
{
public:
    virtual ~PageChangedListener() = default;
    virtual void pageChanged(int page) = 0;
};
