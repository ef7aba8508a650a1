#pragma once
// "Об авторе": a modeless window with fixed texts; only ever one.
#include <QWidget>

namespace larendo::shell {

class AuthorWindow : public QWidget {
    Q_OBJECT
public:
    explicit AuthorWindow(QWidget *parent = nullptr);

    // Shows it in front, within the screen, also when it was minimised.
    void bringBack();
};

} // namespace larendo::shell
