package com.velmora.olvo.tools.scananalysis;

import com.velmora.olvo.batch.ScanGeometry;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult.PeakInfo;
import java.awt.BasicStroke;
import java.awt.Color;
import java.awt.Font;
import java.awt.Shape;
import java.awt.Stroke;
import java.awt.geom.Ellipse2D;
import java.awt.geom.Line2D;
import java.awt.geom.Path2D;
import java.awt.geom.Rectangle2D;
import java.text.DecimalFormat;
import java.util.Locale;
import org.jfree.chart.JFreeChart;
import org.jfree.chart.LegendItem;
import org.jfree.chart.LegendItemCollection;
import org.jfree.chart.annotations.XYLineAnnotation;
import org.jfree.chart.annotations.XYPolygonAnnotation;
import org.jfree.chart.annotations.XYTextAnnotation;
import org.jfree.chart.axis.AxisLocation;
import org.jfree.chart.axis.NumberAxis;
import org.jfree.chart.axis.NumberTickUnit;
import org.jfree.chart.plot.DatasetRenderingOrder;
import org.jfree.chart.plot.IntervalMarker;
import org.jfree.chart.plot.XYPlot;
import org.jfree.chart.renderer.xy.XYLineAndShapeRenderer;
import org.jfree.chart.title.LegendTitle;
import org.jfree.chart.title.TextTitle;
import org.jfree.data.xy.XYSeries;
import org.jfree.data.xy.XYSeriesCollection;
import org.jfree.ui.Layer;
import org.jfree.ui.RectangleAnchor;
import org.jfree.ui.RectangleEdge;
import org.jfree.ui.RectangleInsets;
import org.jfree.ui.TextAnchor;

/**
 * The chart of one analysis: the display curve, the five windows shaded (the accepted distance
 * from each centre darker), and for every found peak its maximum, its edges, the chord between the
 * edges and the area between curve and chord. Everything drawn comes from the library's result.
 */
final class CurvePlot {
    private static final Color CURVE = new Color(0x1f4e8c);
    private static final Color[] WINDOW_FILL = {new Color(0xeef3fa), new Color(0xf4f4f4)};
    private static final Color[] ACCEPTED_FILL = {new Color(0xd9e5f4), new Color(0xe4e4e4)};
    private static final Color MAXIMUM = new Color(0xc62828);
    private static final Color EDGE = new Color(0x2e7d32);
    private static final Color CHORD = new Color(0xe65100);
    private static final Color AREA = new Color(255, 152, 0, 110);
    private static final Color LABEL = new Color(0x333333);

    private static final Shape TRIANGLE = triangle(6);
    private static final Shape DOT = new Ellipse2D.Double(-4.5, -4.5, 9, 9);
    private static final Stroke CURVE_STROKE = new BasicStroke(2f);
    private static final Stroke CHORD_STROKE =
            new BasicStroke(1.8f, BasicStroke.CAP_BUTT, BasicStroke.JOIN_MITER, 10f, new float[] {7f, 4f}, 0f);

    private CurvePlot() {}

    static JFreeChart create(String title, AlgoProcessResult analysis) {
        float[] curve = analysis.displayData;
        if (curve == null) throw new IllegalStateException("the library returned no display curve");

        XYSeries curveSeries = new XYSeries("display curve", false, true);
        for (int k = 0; k < curve.length; k++) curveSeries.add(k, curve[k]);
        XYSeries maxima = new XYSeries("peak maximum", false, true);
        XYSeries edges = new XYSeries("peak edges", false, true);

        XYLineAndShapeRenderer curveRenderer = new XYLineAndShapeRenderer(true, false);
        curveRenderer.setSeriesPaint(0, CURVE);
        curveRenderer.setSeriesStroke(0, CURVE_STROKE);

        NumberAxis indexAxis = new NumberAxis("display index");
        NumberAxis signalAxis = new NumberAxis("display curve value");
        signalAxis.setUpperMargin(0.18);
        XYPlot plot = new XYPlot(new XYSeriesCollection(curveSeries), indexAxis, signalAxis, curveRenderer);

        Font small = new Font(Font.SANS_SERIF, Font.PLAIN, 12);
        // Lifts the area labels clear of the maximum markers.
        double labelLift = 0.025 * Math.max(0, highest(curve));
        for (Window window : Window.values()) {
            PeakInfo peak = window.peak(analysis);
            int shade = window.ordinal() % 2;
            plot.addDomainMarker(new IntervalMarker(window.start() - 0.5, window.end() - 0.5, WINDOW_FILL[shade]),
                    Layer.BACKGROUND);
            // Drawn over the window, so it carries the label.
            IntervalMarker accepted = new IntervalMarker(window.centre - ScanGeometry.CENTRE_TOLERANCE,
                    window.centre + ScanGeometry.CENTRE_TOLERANCE, ACCEPTED_FILL[shade]);
            accepted.setLabel("window " + window.centre + (peak.findPeak ? "" : ": no peak"));
            accepted.setLabelFont(new Font(Font.SANS_SERIF, Font.BOLD, 12));
            accepted.setLabelPaint(LABEL);
            accepted.setLabelAnchor(RectangleAnchor.TOP);
            accepted.setLabelTextAnchor(TextAnchor.TOP_CENTER);
            accepted.setLabelOffset(new RectangleInsets(6, 0, 0, 0));
            plot.addDomainMarker(accepted, Layer.BACKGROUND);
            if (!peak.findPeak) continue;

            int start = peak.peakStartPos;
            int end = peak.peakEndPos;
            int top = peak.peakPos;
            for (int index : new int[] {start, end, top}) {
                if (index < 0 || index >= curve.length) {
                    throw new IllegalStateException("the library placed the peak of window " + window.centre
                            + " at display index " + index + ", outside the curve of " + curve.length + " points");
                }
            }
            maxima.add(top, curve[top]);
            edges.add(start, curve[start]);
            edges.add(end, curve[end]);
            if (end > start) {
                curveRenderer.addAnnotation(new XYPolygonAnnotation(betweenCurveAndChord(curve, start, end),
                        null, null, AREA), Layer.BACKGROUND);
            }
            curveRenderer.addAnnotation(new XYLineAnnotation(start, curve[start], end, curve[end], CHORD_STROKE, CHORD),
                    Layer.FOREGROUND);
            XYTextAnnotation label = new XYTextAnnotation(
                    String.format(Locale.ROOT, "area %.1f", peak.area), top, curve[top] + labelLift);
            label.setFont(small);
            label.setPaint(LABEL);
            label.setTextAnchor(TextAnchor.BOTTOM_CENTER);
            plot.addAnnotation(label);
        }

        XYSeriesCollection marks = new XYSeriesCollection();
        marks.addSeries(maxima);
        marks.addSeries(edges);
        XYLineAndShapeRenderer markRenderer = new XYLineAndShapeRenderer(false, true);
        markRenderer.setSeriesPaint(0, MAXIMUM);
        markRenderer.setSeriesShape(0, TRIANGLE);
        markRenderer.setSeriesPaint(1, EDGE);
        markRenderer.setSeriesShape(1, DOT);
        plot.setDataset(1, marks);
        plot.setRenderer(1, markRenderer);
        plot.setDatasetRenderingOrder(DatasetRenderingOrder.FORWARD);

        configureAxes(plot, indexAxis, signalAxis, curve.length);
        plot.setBackgroundPaint(Color.WHITE);
        plot.setDomainGridlinesVisible(false);
        plot.setRangeGridlinePaint(new Color(0xcccccc));
        plot.setFixedLegendItems(legend());

        JFreeChart chart = new JFreeChart("Display curve of " + title, new Font(Font.SANS_SERIF, Font.BOLD, 18),
                plot, true);
        chart.setBackgroundPaint(Color.WHITE);
        chart.setPadding(new RectangleInsets(6, 6, 6, 24));
        LegendTitle legendTitle = chart.getLegend();
        legendTitle.setItemFont(new Font(Font.SANS_SERIF, Font.PLAIN, 13));
        legendTitle.setFrame(org.jfree.chart.block.BlockBorder.NONE);
        TextTitle caption = new TextTitle("Display " + ScanGeometry.INDEX_POSITIONS_TEXT + " (top axis)."
                + " A window's peak counts only if its maximum lies within " + ScanGeometry.CENTRE_TOLERANCE
                + " of the centre (darker band).", small);
        caption.setPosition(RectangleEdge.BOTTOM);
        caption.setPaint(LABEL);
        chart.addSubtitle(caption);
        return chart;
    }

    private static double highest(float[] curve) {
        double highest = 0;
        for (float value : curve) if (value > highest) highest = value;
        return highest;
    }

    /** The outline from the start edge along the curve to the end edge; closing it draws the chord. */
    private static double[] betweenCurveAndChord(float[] curve, int start, int end) {
        double[] polygon = new double[2 * (end - start + 1)];
        for (int k = start; k <= end; k++) {
            polygon[2 * (k - start)] = k;
            polygon[2 * (k - start) + 1] = curve[k];
        }
        return polygon;
    }

    private static void configureAxes(XYPlot plot, NumberAxis indexAxis, NumberAxis signalAxis, int points) {
        Font labelFont = new Font(Font.SANS_SERIF, Font.PLAIN, 14);
        Font tickFont = new Font(Font.SANS_SERIF, Font.PLAIN, 12);
        double lower = -2;
        double upper = Math.max(points, 1) + 1;
        indexAxis.setRange(lower, upper);
        indexAxis.setTickUnit(new NumberTickUnit(20));
        NumberAxis scanAxis = new NumberAxis("scan position");
        scanAxis.setRange(lower * ScanGeometry.SCAN_POSITIONS_PER_INDEX, upper * ScanGeometry.SCAN_POSITIONS_PER_INDEX);
        scanAxis.setTickUnit(new NumberTickUnit(100));
        plot.setDomainAxis(1, scanAxis);
        plot.setDomainAxisLocation(1, AxisLocation.TOP_OR_LEFT);
        indexAxis.setNumberFormatOverride(new DecimalFormat("0"));
        scanAxis.setNumberFormatOverride(new DecimalFormat("0"));
        for (NumberAxis axis : new NumberAxis[] {indexAxis, signalAxis, scanAxis}) {
            axis.setLabelFont(labelFont);
            axis.setTickLabelFont(tickFont);
        }
    }

    private static LegendItemCollection legend() {
        LegendItemCollection items = new LegendItemCollection();
        Shape line = new Line2D.Double(-10, 0, 10, 0);
        Shape box = new Rectangle2D.Double(-7, -6, 14, 12);
        items.add(new LegendItem("display curve", null, null, null, line, CURVE_STROKE, CURVE));
        items.add(new LegendItem("window (darker: within " + ScanGeometry.CENTRE_TOLERANCE + " of the centre)", null, null, null, box, ACCEPTED_FILL[0]));
        items.add(new LegendItem("peak maximum", null, null, null, TRIANGLE, MAXIMUM));
        items.add(new LegendItem("peak edges", null, null, null, DOT, EDGE));
        items.add(new LegendItem("chord between the edges", null, null, null, line, CHORD_STROKE, CHORD));
        items.add(new LegendItem("area between curve and chord", null, null, null, box, AREA));
        return items;
    }

    private static Shape triangle(double size) {
        Path2D.Double triangle = new Path2D.Double();
        triangle.moveTo(0, -size);
        triangle.lineTo(size, size * 0.8);
        triangle.lineTo(-size, size * 0.8);
        triangle.closePath();
        return triangle;
    }
}
