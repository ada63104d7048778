#pragma once
// One QGuiApplication for a test program (fonts, images and printers need one), made before
// the first test and destroyed after the last. Subclass for work around its lifetime.

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace kv::gdi::testing {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        before_application();
        static int argc = 1;
        static char name[] = "korvell-test";
        static char* argv[] = {name, nullptr};
        app_ = new QGuiApplication(argc, argv);
        after_application();
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
        after_exit();
    }

protected:
    virtual void before_application() {}
    virtual void after_application() {}
    virtual void after_exit() {}

private:
    QGuiApplication* app_ = nullptr;
};

} // namespace kv::gdi::testing
