#pragma once
// The detail frame shown beside the portfolio tree for a selected object.

class QWidget;
class TBaseFrame;
class TORUSaveableObject;

// A new frame for AObject's kind, parented to AParent (which owns it), or
// nullptr when that kind has no frame. The frame is not yet given the object.
TBaseFrame* CreateDetailsFrameFor(const TORUSaveableObject* AObject, QWidget* AParent);

// True when AFrame is the frame CreateDetailsFrameFor makes for AObject's kind,
// so the tree keeps it and only gives it the new object.
bool DetailsFrameFits(const TBaseFrame* AFrame, const TORUSaveableObject* AObject);
