/*
 * Checks registration, ancestry, factories and lookup by name, using an abstract Shape, a concrete
 * Square and a class known here only by its name.
 */
#include "platform/foundation/Object.h"

#include <gtest/gtest.h>

namespace {

class Shape : public platform::Object {
    PLATFORM_CLASS(Shape, platform::Object)
public:
    virtual int corners() const = 0;
};

class Square : public Shape {
    PLATFORM_CLASS(Square, Shape)
public:
    int corners() const override { return 4; }
};

} // namespace

PLATFORM_DEFINE_ABSTRACT_CLASS(Shape);
PLATFORM_DEFINE_CLASS(Square);

TEST(ClassObject, RegistrationInAnUnreferencedLibraryIsSeen)
{
    // Nothing here refers to the probe's code, so it can be found only if its own registration
    // ran.
    const platform::ClassObject* probe = platform::ClassObject::named("RegistrationProbe");
    ASSERT_NE(probe, nullptr);
    auto instance = probe->instantiate();
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->objectClass().name(), "RegistrationProbe");
}

TEST(ClassObject, HierarchyFactoriesAndLookup)
{
    const platform::ClassObject* square = platform::ClassObject::named("Square");
    ASSERT_EQ(square, &Square::staticClass());
    EXPECT_TRUE(square->isSubclassOf(Shape::staticClass()));
    EXPECT_TRUE(square->isSubclassOf(platform::Object::staticClass()));
    EXPECT_FALSE(Shape::staticClass().isSubclassOf(Square::staticClass()));
    EXPECT_FALSE(Shape::staticClass().canInstantiate());
    // An abstract class has no factory, so instantiate() gives null instead of failing.
    EXPECT_EQ(Shape::staticClass().instantiate(), nullptr);

    // The factory returns a pointer to Object, so the cast also proves that the instance really is
    // a Shape.
    auto made = std::dynamic_pointer_cast<Shape>(square->instantiate());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->corners(), 4);
    EXPECT_TRUE(made->isKindOfClass(Shape::staticClass()));

    auto subclasses = platform::ClassObject::subclassesOf(Shape::staticClass());
    // Shape itself is excluded, which leaves Square alone.
    ASSERT_EQ(subclasses.size(), 1u);
    EXPECT_EQ(subclasses[0], square);
    EXPECT_EQ(platform::ClassObject::named("NoSuchClass"), nullptr);
}
