// The renderer's movie player on the null media graph: the video window over
// the viewport, the captured mouse, completion by the media event, and the
// failures of each step.
#include <gtest/gtest.h>

#include "engine/render/graph.h"
#include "platform/audio/dsound.h"
#include "platform/audio/null/null_audio.h"
#include "platform/win/cursor.h"
#include "tests/render/graph_fixture.h"

namespace {

class MovieTest : public rendertest::GraphTest {
 protected:
  void SetUp() override {
    rendertest::GraphTest::SetUp();
    if (HasFatalFailure()) return;
    plat::SetAudioBackend("null");
    plat::nullaudio::Reset();
    dir_.Write("intro.avi", "video");
    plat::nullaudio::MediaScript script;
    script.completeOnPoll = 3;
    plat::nullaudio::ScriptMedia("intro.avi", script);
  }
  void TearDown() override {
    rendertest::GraphTest::TearDown();
    plat::nullaudio::Reset();
  }
};

TEST_F(MovieTest, PlaysOverTheViewportUntilTheEventSaysComplete) {
  GRAPH& g = Open();
  g.SetViewPort(VECTOR2(10, 20), VECTOR2(110, 70));
  g.GetMovie().Play(g, "intro.avi");
  ASSERT_EQ(g.IsMoviePlaying(), 1) << log_.Text();
  std::vector<plat::nullaudio::GraphInfo> graphs = plat::nullaudio::Graphs();
  ASSERT_EQ(graphs.size(), 1u);
  EXPECT_EQ(graphs[0].state, State_Running);
  EXPECT_EQ(graphs[0].graph->GetVideoOwner(), window_);
  EXPECT_EQ(graphs[0].graph->GetVideoStyle(), 0x44000000);
  RECT place = graphs[0].graph->GetVideoPosition();
  EXPECT_EQ(place.left, 10);
  EXPECT_EQ(place.top, 20);
  EXPECT_EQ(place.right - place.left, 101);
  EXPECT_EQ(place.bottom - place.top, 51);
  EXPECT_EQ(plat::GetCapture(), window_);
  POINT cursor{};
  plat::GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, 640);
  EXPECT_EQ(cursor.y, 480);
  MOVIE& movie = g.GetMovie();
  EXPECT_EQ(movie.Update(), 0);
  EXPECT_EQ(movie.Update(), 0);
  EXPECT_EQ(movie.Update(), 1);
  g.StopMovie();
  EXPECT_EQ(g.IsMoviePlaying(), 0);
  EXPECT_EQ(plat::GetCapture(), nullptr);
  EXPECT_TRUE(plat::nullaudio::Graphs().empty());
}

TEST_F(MovieTest, EachFailedStepIsReportedAndLeavesNoMovie) {
  GRAPH& g = Open();
  g.GetMovie().Play(g, "missing.avi");
  EXPECT_EQ(g.IsMoviePlaying(), 0);
  EXPECT_TRUE(log_.Contains("MOVIE: 0x80040216 Invalid RenderFile")) << log_.Text();
  EXPECT_TRUE(plat::nullaudio::Graphs().empty());

  plat::nullaudio::Faults f;
  f.noMediaControl = true;
  plat::nullaudio::SetFaults(f);
  g.GetMovie().Play(g, "intro.avi");
  EXPECT_EQ(g.IsMoviePlaying(), 0);
  EXPECT_TRUE(log_.Contains("MOVIE: 0x80004002 Couldn't create the MediaControl"));

  f = {};
  f.noGraph = true;
  plat::nullaudio::SetFaults(f);
  g.GetMovie().Play(g, "intro.avi");
  EXPECT_TRUE(log_.Contains("Couldn't create the GraphBuilder"));
  EXPECT_EQ(g.GetMovie().Update(), 1);  // no media event: nothing to wait for
}

TEST_F(MovieTest, AnUnscriptedMovieCompletesAtItsEnd) {
  dir_.Write("outro.avi", "video");
  GRAPH& g = Open();
  g.GetMovie().Play(g, "outro.avi");
  ASSERT_EQ(g.IsMoviePlaying(), 1);
  EXPECT_EQ(g.GetMovie().Update(), 0);
  plat::nullaudio::FinishGraph(plat::nullaudio::Graphs().at(0).graph);
  EXPECT_EQ(g.GetMovie().Update(), 1);
}

}  // namespace
