// The C library from C# under Mono, through examples/c-api/ScanAlgo.cs: reads the scans and gain
// cases of `result_hex_dump --scans` and prints the results as the C consumer prints them, to be
// compared with the committed hex dump.
//   mono CSharpConsumer.exe SCANS_FILE
using System;
using System.Collections.Generic;
using System.IO;
using System.Text;

static class CSharpConsumer
{
    static readonly StringBuilder Output = new StringBuilder();

    static void Word(uint word) { Output.Append(' ').Append(word.ToString("x8")); }
    static void Int(int value) { Word(unchecked((uint)value)); }
    static uint Bits(float value) { return BitConverter.ToUInt32(BitConverter.GetBytes(value), 0); }

    static void Curve(string name, float[] values, int first, int count)
    {
        Output.Append("  ").Append(name).Append(' ').Append(count).Append(':');
        for (int i = 0; i < count; ++i)
        {
            if (i % 10 == 0) Output.Append("\n   ");
            Word(Bits(values[first + i]));
        }
        Output.Append('\n');
    }

    static int Main(string[] args)
    {
        string[] words = File.ReadAllText(args[0]).Split((char[])null, StringSplitOptions.RemoveEmptyEntries);
        var analysisNames = new List<string>();
        var adviceNames = new List<string>();
        var analysisScans = new List<float>();
        var adviceScans = new List<float>();
        var cases = new Dictionary<string, int[]>();
        for (int at = 0; at < words.Length;)
        {
            string kind = words[at++];
            if (kind == "analysis" || kind == "advice")
            {
                (kind == "analysis" ? analysisNames : adviceNames).Add(words[at]);
                at += 3;  // the name, "input", "1200:"
                for (int i = 0; i < ScanAlgo.Samples; ++i)
                {
                    byte[] bytes = BitConverter.GetBytes(Convert.ToUInt32(words[at++], 16));
                    (kind == "analysis" ? analysisScans : adviceScans).Add(BitConverter.ToSingle(bytes, 0));
                }
            }
            else
            {
                int count = int.Parse(words[at++].TrimEnd(':'));
                var values = new int[count];
                for (int i = 0; i < count; ++i) values[i] = unchecked((int)Convert.ToUInt32(words[at++], 16));
                cases[kind] = values;
            }
        }

        int n = analysisNames.Count, cells = n * ScanAlgo.Windows;
        var display = new float[n * ScanAlgo.DisplayPoints];
        var found = new byte[cells];
        int[] peakPos = new int[cells], peakStartPos = new int[cells], peakEndPos = new int[cells];
        var area = new float[cells];
        float[] scans = analysisScans.ToArray();
        ScanAlgo.Analyse(scans, 2, display, found, peakPos, peakStartPos, peakEndPos, area);
        string[] windowNames = { "pin040", "pin080", "pin120", "pin160", "pin200" };
        for (int s = 0; s < n; ++s)
        {
            Output.Append("analysis ").Append(analysisNames[s]).Append("\n  code: 00000000\n");
            Curve("input", scans, s * ScanAlgo.Samples, ScanAlgo.Samples);
            Curve("displayData", display, s * ScanAlgo.DisplayPoints, ScanAlgo.DisplayPoints);
            for (int w = 0; w < ScanAlgo.Windows; ++w)
            {
                int cell = s * ScanAlgo.Windows + w;
                Output.Append("  ").Append(windowNames[w]).Append(':');
                Word(found[cell]);
                Word(Bits(area[cell]));
                Int(peakPos[cell]);
                Int(peakStartPos[cell]);
                Int(peakEndPos[cell]);
                Output.Append('\n');
            }
        }

        int[] gains = cases["gains"], thresholds = cases["thresholds"], targets = cases["targets"];
        int all = gains.Length * thresholds.Length * targets.Length;
        int[] gain = new int[all], threshold = new int[all], target = new int[all], suggestGain = new int[all];
        var scanAgain = new byte[all];
        for (int i = 0; i < all; ++i)
        {
            gain[i] = gains[i / (thresholds.Length * targets.Length)];
            threshold[i] = thresholds[i / targets.Length % thresholds.Length];
            target[i] = targets[i % targets.Length];
        }
        var copies = new float[all * ScanAlgo.Samples];
        for (int s = 0; s < adviceNames.Count; ++s)
        {
            for (int i = 0; i < all; ++i) adviceScans.CopyTo(s * ScanAlgo.Samples, copies, i * ScanAlgo.Samples, ScanAlgo.Samples);
            foreach (string variant in new[] { "f", "t" })
            {
                ScanAlgo.Check(variant == "f"
                    ? ScanAlgo.scanalgo_advise_f(copies, (UIntPtr)all, gain, threshold, target, scanAgain, suggestGain)
                    : ScanAlgo.scanalgo_advise_t(copies, (UIntPtr)all, gain, threshold, target, scanAgain, suggestGain));
                for (int i = 0; i < all; ++i)
                {
                    Output.Append("advice ").Append(variant).Append(' ').Append(adviceNames[s]);
                    Int(gain[i]);
                    Int(threshold[i]);
                    Int(target[i]);
                    Int(0);
                    Word(scanAgain[i]);
                    Int(suggestGain[i]);
                    Output.Append('\n');
                }
            }
        }
        using (Stream stdout = Console.OpenStandardOutput())
        {
            byte[] bytes = Encoding.ASCII.GetBytes(Output.ToString());
            stdout.Write(bytes, 0, bytes.Length);
        }
        return ScanAlgo.Version().Contains(".") ? 0 : 1;
    }
}
