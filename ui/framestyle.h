#pragma once

#include <QProxyStyle>

namespace orv {

// The application's style with frame lines that survive fractional scaling. At 150% the
// style's one-pixel frame lines fall between device pixels and edges of frames, group
// boxes and the report list vanish; here they are drawn as one device pixel on the inner
// edge of the frame, in the style's own outline colour. At whole-number scales the base
// style draws as it always does.
class FrameStyle final : public QProxyStyle
{
    Q_OBJECT
public:
    explicit FrameStyle(QStyle *base = nullptr);
    explicit FrameStyle(const QString &baseKey);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};

} // namespace orv
