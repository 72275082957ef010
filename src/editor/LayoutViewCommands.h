#pragma once

// The commands that arrange the map and move the view over it: layouts, balance, sort, collisions, focus,
// centring, zoom, and the debugging aids.

#include <functional>
#include <optional>
#include <string>

#include <QPointer>
#include <QVariantAnimation>

#include "editor/CommandGroup.h"
#include "platform/Geometry.h"

namespace velquine {

class VQDocument;

class LayoutViewCommands {
public:
    explicit LayoutViewCommands(GraphViewController& controller) : controller_(controller) {}
    void registerActions(const AddAction& addAction);

    static constexpr int zoomAnimationDuration = 200; // milliseconds
    void zoomIn();                                     // zoomIn:
    void zoomOut();                                    // zoomOut:
    void zoomDefault();                                // zoomDefault:
    void collisionDetectionModeDidSwitch();            // "collisionDedectionModeDidSwitch"
    void resolveCollisions();                          // resolveCollisions:
    void balanceSelectedNode();                        // balanceSelectedNode:
    void autoLayoutGraph();                            // autoLayoutGraph:
    void autoLayoutSelectedNode();                     // autoLayoutSelectedNode:
    void autolayoutPartialTree();                      // autolayoutPartialTree:
    void sortSelectedNodeChildren(const ActionItem* sender); // sortSelectedNodeChildren:
    void toggleNodeFocus();                            // toggleNodeFocus:
    void centerSelectedNode();                         // centerSelectedNode: and centerSelectedNodeNoAnim:
    // As centerSelectedNode, but showing as much of the map as the view can with the node in it: along each
    // axis where the map fits it is centred, along the others the view stays within the map
    // (ViewPlacement::showMapAround). Scrolled over the duration given; at once for none.
    void centerSelectedNodeShowingMap(double animationDuration = 0.5);
    void forceReloadModel();                           // forceReloadModel:
    void toggleDebugDrawing();                         // toggleDebugDrawing:
    void dumpGraph();                                  // dumpGraph:
    void scrollOriginIntoView(double animationDuration); // blong: (over 0.5 s)

    // Zooms to the magnification (within the scroll view's range), animated over zoomAnimationDuration unless
    // animations are off; a zoom step taken meanwhile goes on from where the running one is headed. Along an axis
    // where the map fits the view it stands in the middle; along the others the middle of the view stays, within
    // the map and the room beside it, and the selected node stays in view with its room (ViewPlacement).
    void zoomTo(double magnification, bool animated);

private:
    double zoomTarget() const;
    void runResolveCollisions(const std::string& label);
    void runLayoutCommand(const char* label, const std::function<void(VQDocument&)>& layout);
    std::optional<Point> selectedOrFirstRootCentre(double animationDuration);

    GraphViewController& controller_;
    QPointer<QVariantAnimation> zoomAnimation_;
    double zoomTarget_ = 1.0;
};

} // namespace velquine
