/*
 * Makes derived images through the parent, which must be a FakeApp since the cast is unchecked,
 * and finds images by position.
 */
#include "FakeAutomation.h"

namespace basictest {

QObject* FakeImage::Duplicate()
{
    m_log->add(this, "Duplicate");
    return static_cast<FakeApp*>(parent())->newImage("dup");
}

QObject* FakeImage::CreatePseudoClearField(int a, int b)
{
    m_log->add(this, "CreatePseudoClearField", a, b);
    return static_cast<FakeApp*>(parent())->newImage("clear");
}

QObject* FakeApp::GetImage(int index)
{
    // Positions count from 1 in creation order; deleting an image moves the later ones down.
    const auto imgs = findChildren<FakeImage*>(QString(), Qt::FindDirectChildrenOnly);
    return index >= 1 && index <= imgs.size() ? imgs[index - 1] : nullptr;
}

} // namespace basictest
