#pragma once

#include <QPushButton>

namespace quilvan {

// A push button whose caption wraps onto several lines when it is wider than
// the button, as long captions on the designed windows expect.
class WrappingButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quilvan
