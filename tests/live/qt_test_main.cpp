#include <QCoreApplication>
#include <gtest/gtest.h>

// The adapter needs an event loop: every suite here runs inside a QCoreApplication.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
