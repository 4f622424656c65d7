// What QML reads of an image value.
#include "ESTImage.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <gtest/gtest.h>

TEST(ESTImageInQml, SizeDecimationAndUidAreReadable)
{
    // cv::Mat takes rows before columns, so this image is 50 wide and 30 high.
    const ESTImage image(cv::Mat(30, 50, CV_8UC4, cv::Scalar(10, 20, 30, 255)), 2, QPoint(4, 6));
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("img", QVariant::fromValue(image));
    engine.rootContext()->setContextProperty("none", QVariant::fromValue(ESTImage()));
    // The error state belongs to the latest evaluation, so evaluate() has to run before hasError()
    // is asked.
    auto eval = [&](const char *text) {
        QQmlExpression e(engine.rootContext(), nullptr, QString::fromLatin1(text));
        const QVariant v = e.evaluate();
        EXPECT_FALSE(e.hasError()) << qPrintable(e.error().toString());
        return v;
    };
    EXPECT_EQ(eval("img.width").toInt(), 50);
    EXPECT_EQ(eval("img.height").toInt(), 30);
    // Joining both numbers in the script shows that size arrives as a value whose own width and
    // height QML can read.
    EXPECT_EQ(eval("img.size.width + 'x' + img.size.height").toString(), "50x30");
    EXPECT_EQ(eval("img.decimation").toInt(), 2);
    EXPECT_EQ(eval("img.uid").toInt(), image.uid());
    EXPECT_EQ(eval("none.width").toInt(), 0);
    EXPECT_EQ(eval("none.size.width").toInt(), 0);
}
