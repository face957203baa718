// A page of the page control that asks for room only once it has been shown.
// The page control measures all its pages to size itself; a page that has
// never been shown asks for none, so the start-up measures and lays out only
// the page it shows, and a hidden page's captions are measured when the page
// first appears.
#pragma once

#include <QWidget>

class TabPage : public QWidget {
    Q_OBJECT

public:
    explicit TabPage(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The current page is not hidden even before the window shows, so the
    // first page is measured from the start.
    bool measured() const;

    bool shown_ = false;
    mutable bool askedForNoRoom_ = false; // the page control must measure it again
};
