// The editor window under a real X server: the scale-and-centre transform, the resize
// policy, the first size from the display, repeated opening and closing, and pictures.

#include <gtest/gtest.h>

#include "ForeignResize.h"
#include "look/HostKeyboard.h"
#include "look/PanelSnapshot.h"
#include "look/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <dlfcn.h>
#include <functional>

namespace
{
// Outside a JUCE application, Xlib's default error handler ends the process on the first
// error. On a bare X server with no window manager JUCE sends one (WM_PROTOCOLS does not
// exist yet) for every new window. Standalone apps and hosts install their own handler;
// this one ignores errors the same way while the windows of one test are up.
struct TolerantXErrors
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    TolerantXErrors()
    {
        if (auto* lib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
        {
            set = reinterpret_cast<SetHandler> (dlsym (lib, "XSetErrorHandler"));
            if (set != nullptr)
                previous = set ([] (void*, void*) { return 0; });
            dlclose (lib);
        }
    }

    ~TolerantXErrors()
    {
        if (set != nullptr)
            set (previous);
    }

    SetHandler set = nullptr;
    Handler previous = nullptr;
};

} // namespace

// The framework's own step of its message loop on Linux, as the standalone app and a
// host's event loop run it; tests have no application loop of their own.
namespace juce
{
#if JUCE_VERSION >= 0x080000
namespace detail { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }
using detail::dispatchNextMessageOnSystemQueue;
#else
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
#endif
} // namespace juce

namespace
{
// Delivers posted messages until `done` holds or `ms` (two seconds) have passed.
bool deliverMessagesUntil (const std::function<bool()>& done, juce::uint32 ms = 2000)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + ms;
    while (! done() && juce::Time::getMillisecondCounter() < giveUp)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    return done();
}

std::unique_ptr<OrvoAudioProcessorEditor> openEditor (OrvoAudioProcessor& p)
{
    return std::unique_ptr<OrvoAudioProcessorEditor> (dynamic_cast<OrvoAudioProcessorEditor*> (p.createEditor()));
}

// Mouse events on a window's peer, as the framework's X11 window delivers them.
void sendMouse (juce::ComponentPeer& peer, juce::Point<float> at, bool buttonDown)
{
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                           buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::Time::currentTimeMillis());
}

// The editor's corner grip, found as the user finds it: among the editor's children.
const juce::ResizableCornerComponent* gripOf (const juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* grip = dynamic_cast<const juce::ResizableCornerComponent*> (child))
            return grip;
    return nullptr;
}

// The grip pressed, moved by `by` in `steps` steps on `window`'s peer (running `between`
// after each) and let go.
void dragGrip (juce::Component& window, const juce::ResizableCornerComponent& grip, juce::Point<float> by, int steps,
               const std::function<void()>& between)
{
    auto& peer = *window.getPeer();
    auto at = window.getLocalPoint (&grip, grip.getLocalBounds().getCentre()).toFloat();
    sendMouse (peer, at, false);
    sendMouse (peer, at, true);
    for (int step = 0; step < steps; ++step)
    {
        at += by / (float) steps;
        sendMouse (peer, at, true);
        between();
    }
    sendMouse (peer, at, false);
}
} // namespace

TEST (Editor, ScalesAndCentresTheCanvas)
{
    OrvoAudioProcessor processor;
    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);

    struct Case { int w, h; float scale, dx, dy; };
    const Case cases[] = {
        { 1290, 1000, 1.0f, 0.0f, 110.0f },  // bars above and below
        { 645, 390, 0.5f, 0.0f, 0.0f },
        { 1935, 1170, 1.5f, 0.0f, 0.0f },
        { 2000, 780, 1.0f, 355.0f, 0.0f },   // bars left and right
        { 1290, 780, 1.0f, 0.0f, 0.0f },
    };

    auto& panel = editor->getPanel();
    const auto knobBounds = panel.getControl (0).slider.getBounds();

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        editor->setSize (c.w, c.h);
        const auto t = panel.getTransform();
        EXPECT_FLOAT_EQ (t.mat00, c.scale);
        EXPECT_FLOAT_EQ (t.mat11, c.scale);
        EXPECT_FLOAT_EQ (t.mat01, 0.0f);
        EXPECT_FLOAT_EQ (t.mat10, 0.0f);
        EXPECT_FLOAT_EQ (t.mat02, c.dx);
        EXPECT_FLOAT_EQ (t.mat12, c.dy);

        // Only the transform changes: the canvas keeps its size and its layout.
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 1290, 780));
        EXPECT_EQ (panel.getControl (0).slider.getBounds(), knobBounds);
        EXPECT_EQ (panel.getBoundsInParent(),
                   juce::Rectangle<float> (c.dx, c.dy, 1290.0f * c.scale, 780.0f * c.scale).toNearestInt());
    }

    // An empty window keeps the last transform.
    const auto before = panel.getTransform();
    editor->setSize (0, 0);
    EXPECT_EQ (panel.getTransform(), before);
}

TEST (Editor, CornerDragsKeepTheAspectRatioWithinTheLimits)
{
    OrvoAudioProcessor processor;
    auto editor = openEditor (processor);
    ASSERT_TRUE (editor->isResizable());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1290.0 / 780.0);

    // The corner grip's drag, by the mouse on the editor's own window.
    juce::Desktop::getInstance(); // connects to the X server
    TolerantXErrors xErrors;
    editor->addToDesktop (0);
    editor->setVisible (true);
    const auto* grip = gripOf (*editor);
    ASSERT_NE (grip, nullptr);
    const auto largest = OrvoAudioProcessorEditor::largestSize (OrvoAudioProcessorEditor::primaryUserArea());
    struct Case { int w, h, expectedW, expectedH; };
    const Case drags[] = {
        { 5000, 3000, largest.getWidth(), largest.getHeight() },
        { 100, 100, 645, 390 },
        { 1290, 780, 1290, 780 },
        { 645, 390, 645, 390 },
    };

    for (auto& d : drags)
    {
        SCOPED_TRACE (juce::String (d.w) + "x" + juce::String (d.h));
        editor->setSize (1290, 780);
        dragGrip (*editor, *grip, juce::Point<float> ((float) (d.w - 1290), (float) (d.h - 780)), 1, [] {});
        EXPECT_EQ (editor->getWidth(), d.expectedW);
        EXPECT_EQ (editor->getHeight(), d.expectedH);
    }
    editor->removeFromDesktop();

    // A host that asks what size it may use is told the same limits.
    EXPECT_EQ (constrainer->getMinimumWidth(), 645);
    EXPECT_EQ (constrainer->getMinimumHeight(), 390);
    EXPECT_EQ (constrainer->getMaximumWidth(), largest.getWidth());
    EXPECT_EQ (constrainer->getMaximumHeight(), largest.getHeight());
}

// The LV2 wrapper passes the host's size through the constrainer, the VST3 wrapper sets it
// straight: either way the editor takes the size the host's window has and the whole
// canvas shows inside it, at every host interface scale.
TEST (Editor, TakesTheHostsSizeAndFitsTheWholeCanvas)
{
    OrvoAudioProcessor processor;
    auto editor = openEditor (processor);
    auto& panel = editor->getPanel();

    struct Case { int w, h; };
    const Case sizes[] = { { 1700, 780 }, { 1290, 1000 }, { 3000, 2000 }, { 400, 900 }, { 100, 100 }, { 1920, 1080 } };

    for (const float hostScale : { 1.0f, 1.25f, 1.5f })
    {
        editor->setScaleFactor (hostScale);
        for (auto& c : sizes)
            for (const bool throughConstrainer : { true, false })
            {
                SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h) + " at " + juce::String (hostScale)
                              + (throughConstrainer ? " constrained" : " set"));
                if (throughConstrainer)
                    editor->setBoundsConstrained ({ 0, 0, c.w, c.h });
                else
                    editor->setBounds (0, 0, c.w, c.h);

                ASSERT_EQ (editor->getWidth(), c.w);
                ASSERT_EQ (editor->getHeight(), c.h);

                // The smaller ratio, centred, with equal bars on the long side.
                const float s = juce::jmin ((float) c.w / 1290.0f, (float) c.h / 780.0f);
                const auto shown = juce::Rectangle<float> (0, 0, 1290, 780).transformedBy (panel.getTransform());
                EXPECT_NEAR (shown.getWidth(), 1290.0f * s, 1e-3f);
                EXPECT_NEAR (shown.getHeight(), 780.0f * s, 1e-3f);
                EXPECT_NEAR (shown.getX(), (float) c.w - shown.getRight(), 1e-3f);
                EXPECT_NEAR (shown.getY(), (float) c.h - shown.getBottom(), 1e-3f);
                EXPECT_TRUE (editor->getLocalBounds().toFloat().expanded (1e-3f).contains (shown));

                // In screen pixels the host's scale comes on top, on the whole editor.
                EXPECT_EQ (editor->getTransform(), juce::AffineTransform::scale (hostScale));
            }
    }
}

TEST (Editor, FirstAndLargestSizesFitTheScreenAtTheHostsScale)
{
    using R = juce::Rectangle<int>;
    struct Case { std::optional<R> userArea; float hostScale; int firstW, firstH, largestW, largestH; };
    const Case cases[] = {
        { std::nullopt, 1.0f, 1290, 780, 1935, 1170 },
        { R (0, 0, 1920, 1050), 1.0f, 1290, 780, 1581, 956 },   // never above the design size
        { R (0, 25, 1280, 775), 1.0f, 1126, 681, 1126, 681 },
        { R (0, 0, 800, 500), 1.0f, 671, 406, 671, 406 },
        { R (0, 0, 400, 300), 1.0f, 645, 390, 645, 390 },       // held at the minimum
        { R (0, 0, 1340, 5000), 1.0f, 1290, 780, 1340, 810 },
        { R (0, 0, 1000, 5000), 1.0f, 963, 582, 1000, 605 },    // width-bound
        { R (0, 0, 3840, 2160), 1.0f, 1290, 780, 1935, 1170 },
        { R (0, 0, 1366, 768), 1.0f, 1115, 674, 1115, 674 },    // a laptop screen
        { R (0, 0, 1920, 1080), 1.25f, 1290, 780, 1305, 789 },
        { R (0, 0, 1920, 1080), 1.5f, 1087, 657, 1087, 657 },   // 1631 x 986 on the screen
        { R (0, 0, 1366, 768), 1.5f, 743, 449, 743, 449 },
        { R (0, 0, 1366, 768), 2.0f, 645, 390, 645, 390 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE ((c.userArea ? c.userArea->toString() : juce::String ("none")) + " at " + juce::String (c.hostScale));
        const auto first = OrvoAudioProcessorEditor::firstSize (c.userArea, c.hostScale);
        EXPECT_EQ (first.getWidth(), c.firstW);
        EXPECT_EQ (first.getHeight(), c.firstH);
        const auto largest = OrvoAudioProcessorEditor::largestSize (c.userArea, c.hostScale);
        EXPECT_EQ (largest.getWidth(), c.largestW);
        EXPECT_EQ (largest.getHeight(), c.largestH);

        // On the screen, with its title bar, the first size fits whenever the minimum does.
        if (c.userArea && c.firstW > 645)
        {
            EXPECT_LE ((float) c.firstW * c.hostScale, (float) c.userArea->getWidth());
            EXPECT_LE ((float) c.firstH * c.hostScale + 94.0f, (float) c.userArea->getHeight() + 1.0f);
        }
    }

    // The editor opens at the size the real display gives, and a host's scale that
    // arrives before the window has been sized otherwise chooses the size again.
    OrvoAudioProcessor processor;
    auto editor = openEditor (processor);
    const auto area = OrvoAudioProcessorEditor::primaryUserArea();
    EXPECT_EQ (editor->getBounds().withZeroOrigin(), OrvoAudioProcessorEditor::firstSize (area));
    editor->setScaleFactor (1.5f);
    EXPECT_EQ (editor->getBounds().withZeroOrigin(), OrvoAudioProcessorEditor::firstSize (area, 1.5f));
    EXPECT_EQ (editor->getConstrainer()->getMaximumWidth(), OrvoAudioProcessorEditor::largestSize (area, 1.5f).getWidth());

    // The VST3 wrapper puts back the size it had right after a new scale; the next
    // message chooses the size for the scale again.
    editor->setBounds (0, 0, 1290, 780);
    deliverMessagesUntil ([&] { return editor->getWidth() != 1290; });
    EXPECT_EQ (editor->getBounds().withZeroOrigin(), OrvoAudioProcessorEditor::firstSize (area, 1.5f));

    // Once the host or the user has sized the window, a new scale keeps that size.
    editor->setBounds (0, 0, 1000, 700);
    deliverMessagesUntil ([] { return false; }, 50);
    editor->setScaleFactor (1.25f);
    deliverMessagesUntil ([] { return false; }, 50);
    EXPECT_EQ (editor->getBounds().withZeroOrigin(), juce::Rectangle<int> (1000, 700));
}

// On a real window the refresh tick comes from the window's own display refreshes, 40 ms
// apart on average: an automated mode change reaches the tabs without anyone calling it.
TEST (Editor, TicksFollowTheWindowsRefreshes)
{
    juce::Desktop::getInstance(); // connects to the X server
    TolerantXErrors xErrors;
    OrvoAudioProcessor processor;
    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);

    auto& panel = editor->getPanel();
    auto& mode = *processor.apvts.getParameter ("effectMode");
    mode.setValueNotifyingHost (mode.convertTo0to1 (2.0f));
    EXPECT_TRUE (deliverMessagesUntil ([&] { return panel.getTab (2).getToggleState() && ! panel.getTab (0).getToggleState(); }));

    // Count the ticks over a second by what they do: each one brings the tabs back in step.
    int ticks = 0;
    const auto end = juce::Time::getMillisecondCounter() + 1000;
    while (juce::Time::getMillisecondCounter() < end)
    {
        panel.getTab (0).setToggleState (true, juce::dontSendNotification);
        deliverMessagesUntil ([&] { return ! panel.getTab (0).getToggleState() || juce::Time::getMillisecondCounter() >= end; });
        ticks += panel.getTab (0).getToggleState() ? 0 : 1;
    }
    EXPECT_GE (ticks, 20);
    EXPECT_LE (ticks, 30);
}

TEST (Editor, OpensAndClosesRepeatedlyOnOneProcessor)
{
    juce::Desktop::getInstance(); // connects to the X server
    TolerantXErrors xErrors;
    OrvoAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    for (int i = 0; i < 10; ++i)
    {
        // As a host opens it: the processor records it as its active editor.
        std::unique_ptr<OrvoAudioProcessorEditor> editor (dynamic_cast<OrvoAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        editor->getPanel().timerCallback();
        EXPECT_EQ (processor.getActiveEditor(), editor.get());

        // Each opening reads the current values afresh.
        auto& p = *processor.apvts.getParameter ("feedback");
        p.setValueNotifyingHost (p.convertTo0to1 (0.05f * (float) i));
        EXPECT_FLOAT_EQ ((float) editor->getPanel().getControl (2).slider.getValue(), 0.05f * (float) i);

        processor.editorBeingDeleted (editor.get()); // as the host does before closing it
    }

    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    processor.releaseResources();
}

TEST (Editor, PresetFileErrorOpensOneAlertWindow)
{
    juce::Desktop::getInstance();
    TolerantXErrors xErrors;
    OrvoAudioProcessor processor;
    OrvoAudioProcessorEditor editor (processor);

    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvo-missing", ".xml", false);
    EXPECT_FALSE (editor.getPanel().loadPresetFrom (missing));

    // The framework may open the window at once or on a later message.
    auto& modal = *juce::ModalComponentManager::getInstance();
    ASSERT_TRUE (deliverMessagesUntil ([&] { return modal.getNumModalComponents() > 0; }));
    ASSERT_EQ (modal.getNumModalComponents(), 1);
    auto* alert = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0));
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "ORVO");
    EXPECT_EQ (alert->getNumButtons(), 1);
    EXPECT_TRUE (alert->isOnDesktop());
    delete alert; // dismisses it
    EXPECT_EQ (modal.getNumModalComponents(), 0);
}

namespace
{
juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }

void expectNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << actual.toDisplayString (true);
}
} // namespace

TEST (Editor, PicturesShowTheFaceplateAndItsControls)
{
    OrvoAudioProcessor processor;
    auto& delayTime = *processor.apvts.getParameter ("delayTime");
    delayTime.setValueNotifyingHost (0.5f); // pointer straight up

    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvo-editor-png", "", false);
    ASSERT_TRUE (dir.createDirectory());

    const juce::Colour ground (0xff201f1b), sodium (0xffefba68), raised (0xff373730), pointer (0xfff6e8c6);

    struct Case { float scale; int w, h; };
    for (auto c : { Case { 1.0f, 1290, 780 }, Case { 0.5f, 645, 390 } })
    {
        SCOPED_TRACE (c.scale);
        const auto file = dir.getChildFile ("panel-" + juce::String (c.scale, 1) + ".png");
        ASSERT_TRUE (writePanelPng (processor, file, c.scale));
        const auto image = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.w);
        EXPECT_EQ (image.getHeight(), c.h);

        if (const char* keep = std::getenv ("ORVO_KEEP_PANEL_PNG"))
            file.copyFileTo (juce::File (keep).getChildFile (file.getFileName()));

        if (c.scale < 1.0f)
        {
            // At half size the background between two plates still shows.
            expectNear (pixel (image, 5, 150), ground, 2);
            continue;
        }

        // Background between the cheek and the MASTER plate, and between two plates.
        expectNear (pixel (image, 10, 300), ground, 0);
        expectNear (pixel (image, 255, 300), ground, 0);

        // The lit DELAY tab is a sodium plate where its gradient passes through the plain colour;
        // the unlit FLANGER tab below it is raised.
        expectNear (pixel (image, 123, 196), sodium, 4);
        expectNear (pixel (image, 123, 224), raised, 4);

        // The delay-time knob's cream pointer, half-way out from the centre.
        OrvoAudioProcessorEditor editor (processor);
        auto& slider = editor.getPanel().getControl (0).slider;
        const auto dial = slider.getLookAndFeel().getSliderLayout (slider).sliderBounds.reduced (2).toFloat()
                              + slider.getPosition().toFloat();
        const float knobRadius = 0.79f * 0.49f * juce::jmin (dial.getWidth(), dial.getHeight());
        const auto centre = dial.getCentre();
        expectNear (pixel (image, (int) centre.x, (int) (centre.y - 0.6f * knobRadius)), pointer, 6);
        expectNear (pixel (image, (int) centre.x - 1, (int) (centre.y - 0.6f * knobRadius)), pointer, 6);
    }

    EXPECT_FALSE (writePanelPng (processor, dir.getChildFile ("none").getChildFile ("x.png"), 1.0f));
    EXPECT_FALSE (writePanelPng (processor, dir.getChildFile ("zero.png"), 0.0f));
    dir.deleteRecursively();
}

namespace
{
// The host's window holding the keyboard, with the editor's window inside it as the
// plug-in wrappers embed it.
struct EmbeddedEditor
{
    explicit EmbeddedEditor (OrvoAudioProcessor& p) : editor (openEditor (p))
    {
        host.setSize (1400, 900);
        host.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        host.setVisible (true);
        editor->addToDesktop (0, host.getPeer()->getNativeHandle());
        editor->setVisible (true);
        deliverMessagesUntil ([] { return false; }, 100);
        focusHost();
    }

    ~EmbeddedEditor() { editor->removeFromDesktop(); }

    static unsigned long windowOf (juce::Component& c) { return (unsigned long) reinterpret_cast<juce::pointer_sized_uint> (c.getPeer()->getNativeHandle()); }

    // The host takes the keyboard, as when the user last typed into it.
    void focusHost() { host.getPeer()->toFront (true); }

    // A press and release at the middle of `target`, as the framework's X11 window delivers
    // them: the pointer comes in, the press first raises the window and takes the input
    // focus, then the mouse events reach the components.
    void click (juce::Component& target)
    {
        auto* peer = editor->getPeer();
        const auto at = editor->getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        const auto send = [&] (juce::ModifierKeys mods)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        };
        send ({});
        peer->toFront (true);
        send (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        send ({});
        deliverMessagesUntil ([] { return false; }, 50);
    }

    bool hostHasKeyboard() const { return keyboard.focusedWindow() == windowOf (const_cast<juce::Component&> (host)); }

    bool panelHasFocus() const
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused != nullptr && editor->isParentOf (focused);
    }

    TolerantXErrors xErrors;
    juce::Component host;
    std::unique_ptr<OrvoAudioProcessorEditor> editor;
    HostKeyboard keyboard;
};

juce::Label* valueBoxOf (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return box;
    return nullptr;
}
} // namespace

TEST (Editor, ClicksLeaveTheKeyboardWithTheHost)
{
    OrvoAudioProcessor processor;
    EmbeddedEditor e (processor);
    auto& panel = e.editor->getPanel();
    ASSERT_TRUE (deliverMessagesUntil ([&] { return e.hostHasKeyboard(); }));

    struct Case { const char* name; juce::Component& target; };
    const Case clicks[] = {
        { "knob", panel.getControl (2).slider },
        { "knob caption", panel.getControl (2).label },
        { "range button", panel.getRangeButton() },
        { "tab", panel.getTab (1) },
        { "next preset", panel.getNextButton() },
        { "panel background", panel },
    };

    for (auto& c : clicks)
    {
        SCOPED_TRACE (c.name);
        e.click (c.target);
        EXPECT_FALSE (e.panelHasFocus()) << juce::Component::getCurrentlyFocusedComponent()->getName();
        EXPECT_TRUE (deliverMessagesUntil ([&] { return e.hostHasKeyboard(); }));
    }

    // The preset box opens its menu on the press; the keyboard stays with the host.
    e.click (panel.getPresetBox());
    EXPECT_FALSE (e.panelHasFocus());
    EXPECT_TRUE (deliverMessagesUntil ([&] { return e.hostHasKeyboard(); }));
    juce::PopupMenu::dismissAllActiveMenus();
    deliverMessagesUntil ([] { return false; }, 50);

    // Keys the panel has no use for are left to the host.
    EXPECT_FALSE (e.editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
}

TEST (Editor, AValueBoxHoldsTheKeyboardOnlyWhileEdited)
{
    OrvoAudioProcessor processor;
    EmbeddedEditor e (processor);
    auto& panel = e.editor->getPanel();
    const auto editorWindow = EmbeddedEditor::windowOf (*e.editor);
    ASSERT_TRUE (deliverMessagesUntil ([&] { return e.hostHasKeyboard(); }));

    auto& feedback = panel.getControl (2).slider;
    auto* box = valueBoxOf (feedback);
    ASSERT_NE (box, nullptr);

    // Ended by Return, and by a click elsewhere on the panel.
    for (const bool byReturn : { true, false })
    {
        SCOPED_TRACE (byReturn ? "return" : "click elsewhere");
        e.click (*box);
        auto* text = box->getCurrentTextEditor();
        ASSERT_NE (text, nullptr);
        EXPECT_TRUE (text->hasKeyboardFocus (false));
        EXPECT_TRUE (deliverMessagesUntil ([&] { return e.keyboard.focusedWindow() == editorWindow; }));

        text->setText (byReturn ? "0.4" : "0.2");
        if (byReturn)
            text->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        else
            e.click (panel.getControl (5).slider);

        EXPECT_TRUE (deliverMessagesUntil ([&] { return box->getCurrentTextEditor() == nullptr; }));
        EXPECT_NEAR (feedback.getValue(), byReturn ? 0.4 : 0.2, 1e-6);
        EXPECT_TRUE (deliverMessagesUntil ([&] { return ! e.panelHasFocus() && e.hostHasKeyboard(); }))
            << (e.panelHasFocus() ? juce::Component::getCurrentlyFocusedComponent()->getName() : "X focus " + juce::String::toHexString ((juce::int64) e.keyboard.focusedWindow()));
    }
}

namespace
{
// The plug-in's side of an embedded LV2 panel as the framework's wrapper runs it: a window
// of its own inside the host's, holding the editor at the host's scale. A size the editor
// takes is asked of the host and set on this window at once; a size the window is given
// reaches the editor through its constrainer.
struct PluginWindow : juce::Component, private juce::ComponentListener
{
    PluginWindow (juce::Component& hostWindow, OrvoAudioProcessorEditor& e, float scale, std::function<void (int, int)> host)
        : editor (e), askHost (std::move (host))
    {
        addAndMakeVisible (editor);
        editor.setScaleFactor (scale);
        const auto inside = getLocalArea (&editor, editor.getLocalBounds());
        setSize (inside.getWidth(), inside.getHeight());
        addToDesktop (0, hostWindow.getPeer()->getNativeHandle());
        setVisible (true);
        editor.addComponentListener (this);
    }

    ~PluginWindow() override
    {
        editor.removeComponentListener (this);
        removeFromDesktop();
    }

    void resized() override
    {
        const juce::ScopedValueSetter<bool> fromHost (hostSized, true);
        const auto area = editor.getLocalArea (this, getLocalBounds());
        editor.setBoundsConstrained ({ area.getWidth(), area.getHeight() });
    }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (hostSized || ! wasResized)
            return;

        const auto wanted = getLocalArea (&editor, editor.getLocalBounds());
        ++requests;
        askHost (wanted.getWidth(), wanted.getHeight());
        setSize (wanted.getWidth(), wanted.getHeight());
    }

    unsigned long window() const { return (unsigned long) reinterpret_cast<juce::pointer_sized_uint> (getPeer()->getNativeHandle()); }

    OrvoAudioProcessorEditor& editor;
    std::function<void (int, int)> askHost;
    bool hostSized = false;
    int requests = 0;
};

} // namespace

// The corner grip in a host's window, as LV2 hosts treat the size the panel asks for: one
// follows it both ways; one (Ardour) lets its window grow but, asked for less, sets its
// own size back on the plug-in's window while the grip is still held. Either way, once the
// grip is let go the editor has exactly the size the host shows, at its origin, with the
// whole canvas centred in it, and nothing asks the host for anything more.
TEST (Editor, TheGripEndsAtTheSizeTheHostShows)
{
    juce::Desktop::getInstance();
    TolerantXErrors xErrors;

    struct Case { const char* name; float scale; bool hostShrinks; int startW, startH, stepX, stepY; };
    const Case cases[] = {
        { "follows, pulled in", 1.0f, true, 1290, 780, -25, -15 },
        { "follows, pulled out at 150 %", 1.5f, true, 1200, 725, 12, 8 },
        { "grows only, pulled in", 1.0f, false, 1290, 780, -25, -15 },
        { "grows only, pulled in, wider than the canvas", 1.0f, false, 1700, 1000, -25, -15 },
        { "grows only, pulled in at 150 % (Ardour's first size)", 1.5f, false, 1632, 987, -25, -15 },
        { "grows only, pulled out", 1.0f, false, 1000, 605, 12, 8 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OrvoAudioProcessor processor;
        auto editor = openEditor (processor);
        juce::Component hostWindow;
        hostWindow.setSize (1900, 1060);
        hostWindow.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        hostWindow.setVisible (true);

        // What the host's window holds for the plug-in, set on the plug-in's window after
        // the request, when the host's own loop next runs.
        juce::Rectangle<int> shown (c.startW, c.startH);
        std::unique_ptr<PluginWindow> plugin;
        plugin = std::make_unique<PluginWindow> (hostWindow, *editor, c.scale, [&] (int w, int h)
        {
            shown = c.hostShrinks ? juce::Rectangle<int> (w, h)
                                  : juce::Rectangle<int> (juce::jmax (w, shown.getWidth()), juce::jmax (h, shown.getHeight()));
            juce::MessageManager::callAsync ([&, size = shown] { resizeFromAnotherClient (plugin->window(), size.getWidth(), size.getHeight()); });
        });
        const auto settle = [&] { deliverMessagesUntil ([] { return false; }, 300); };
        settle();
        ASSERT_TRUE (resizeFromAnotherClient (plugin->window(), c.startW, c.startH));
        shown = { c.startW, c.startH };
        ASSERT_TRUE (deliverMessagesUntil ([&] { return plugin->getWidth() == c.startW && plugin->getHeight() == c.startH; }));
        settle();

        // The grip, pressed and pulled in eight steps, the host's loop running in between.
        const auto* grip = gripOf (*editor);
        ASSERT_NE (grip, nullptr);
        dragGrip (*plugin, *grip, juce::Point<float> ((float) c.stepX, (float) c.stepY) * 8.0f, 8,
                  [] { deliverMessagesUntil ([] { return false; }, 60); });
        settle();

        // The host's size on the plug-in's window, and the editor filling it.
        EXPECT_EQ (plugin->getLocalBounds(), shown);
        EXPECT_EQ (plugin->getPeer()->getBounds().withZeroOrigin(), shown);
        const bool hostKeepsItsSize = ! c.hostShrinks && c.stepX < 0;
        EXPECT_EQ (shown == juce::Rectangle<int> (c.startW, c.startH), hostKeepsItsSize) << shown.toString();

        EXPECT_EQ (editor->getPosition(), juce::Point<int>());
        const auto filled = plugin->getLocalArea (editor.get(), editor->getLocalBounds());
        EXPECT_NEAR (filled.getWidth(), shown.getWidth(), 1);
        EXPECT_NEAR (filled.getHeight(), shown.getHeight(), 1);

        // The whole canvas, centred, in what the host shows.
        auto& panel = editor->getPanel();
        const auto canvas = plugin->getLocalArea (&panel, panel.getLocalBounds().toFloat());
        const float s = juce::jmin ((float) shown.getWidth() / 1290.0f, (float) shown.getHeight() / 780.0f);
        EXPECT_NEAR (canvas.getWidth(), 1290.0f * s, 2.0f);
        EXPECT_NEAR (canvas.getHeight(), 780.0f * s, 2.0f);
        EXPECT_NEAR (canvas.getX(), (float) shown.getWidth() - canvas.getRight(), 2.0f);
        EXPECT_NEAR (canvas.getY(), (float) shown.getHeight() - canvas.getBottom(), 2.0f);
        EXPECT_TRUE (shown.toFloat().expanded (1.0f).contains (canvas)) << canvas.toString();

        // A size the user chose keeps the canvas's aspect; nothing goes back and forth.
        if (! hostKeepsItsSize)
        {
            EXPECT_NEAR ((double) shown.getWidth() / shown.getHeight(), 1290.0 / 780.0, 0.01);
        }
        const auto requestsBefore = plugin->requests;
        settle();
        EXPECT_EQ (plugin->requests, requestsBefore);

        plugin.reset();
    }
}
