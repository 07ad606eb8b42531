#pragma once
// Builders for the annotation tests: containers of objects, and their file text to compare.
#include "kit/KitAnn.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QPointF>
#include <initializer_list>
#include <vector>

namespace anntest {

// An object of a type in `container`: a point list for the point types, else the box.
inline KitAnnObject* add(KitAnnObject* container, int type, const QRectF& box, std::initializer_list<QPointF> points = {})
{
    KitAnnPtr o = KitAnnCreateObject(type);
    KitAnnObject* raw = o.get();
    EXPECT_EQ(KitAnnInsert(container, std::move(o), kit::AnnInsertObject), kit::Ok);
    EXPECT_EQ(KitAnnSetRect(raw, box), kit::Ok);
    if (points.size() > 0) {
        EXPECT_EQ(KitAnnSetPoints(raw, std::vector<QPointF>(points)), kit::Ok);
    }
    return raw;
}

inline KitAnnObject* box(KitAnnObject* container, int type, double l, double t, double r, double b)
{
    return add(container, type, QRectF(QPointF(l, t), QPointF(r, b)));
}

inline KitAnnObject* line(KitAnnObject* container, int type, std::initializer_list<QPointF> points)
{
    return add(container, type, QRectF(), points);
}

// The file text of a container: equal text, equal objects.
inline QByteArray text(const KitAnnObject* container)
{
    QByteArray bytes;
    EXPECT_EQ(KitAnnSaveFile(container, &bytes), kit::Ok);
    return bytes;
}

inline std::vector<KitAnnObject*> objects(KitAnnObject* container)
{
    std::vector<KitAnnObject*> v;
    KitAnnEnumerate(container, [&v](KitAnnObject* o, int type) {
        if (type != kit::AnnContainer)
            v.push_back(o);
        return kit::Ok;
    });
    return v;
}

inline QRectF rectOf(const KitAnnObject* o)
{
    QRectF r;
    EXPECT_EQ(KitAnnGetRect(o, &r), kit::Ok);
    return r;
}

inline std::vector<QPointF> pointsOf(const KitAnnObject* o)
{
    std::vector<QPointF> p;
    EXPECT_EQ(KitAnnGetPoints(o, &p), kit::Ok);
    return p;
}

inline KitAnnProps propsOf(const KitAnnObject* o)
{
    KitAnnProps p;
    EXPECT_EQ(KitAnnGetProps(o, &p), kit::Ok);
    return p;
}

} // namespace anntest
