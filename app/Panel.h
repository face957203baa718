// A panel: a frame that holds other controls and may show a centred caption
// and a background colour (the sunken indicator panels of the weight display).
#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class Panel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    explicit Panel(QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

    QColor color() const;
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};
